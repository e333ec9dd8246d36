// The Mixmaster type of the window: choosing it reads the Type II remailers into the selector,
// Append info builds the packets for the chosen remailer or chain and shows the first one, and
// sending sends every packet to its first hop through a real SMTP server (aiosmtpd).

#include "core/commands/MainCommands.h"
#include "core/mail/SmtpClient.h"
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/TextHelpers.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/MixTestRemailer.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ToolRun.h"

#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// mix0 to mix3. The selector lists them after "none" and "chain", so item n stands for remailer n
// - 2.
const std::deque<MixTestRemailer>& remailers() {
    return sharedMixTestRemailers(4);
}

// Null for an address that none of the four has, which ends the loop in deliveredFrom.
const MixTestRemailer* remailerAt(const QString& address) {
    for (const MixTestRemailer& remailer : remailers()) {
        if (remailer.address() == address) {
            return &remailer;
        }
    }
    return nullptr;
}

// What the last hop gets from the packet the window shows (or a mail body that carries one).
MixHopView deliveredFrom(const QString& firstHop, const QByteArray& wire) {
    QString error;
    QByteArray packet = mixPacketFromWire(wire, error);
    MixHopView view;
    // If the text holds no readable packet, the loop below does not run, and the caller finds the
    // reason in the view's error.
    view.error = error;
    // Opens the packet hop by hop and replaces the view each time, so the caller gets the view of
    // the last hop opened. A hop that fails or has a type other than 0 ends the walk.
    for (const MixTestRemailer* hop = remailerAt(firstHop); hop && error.isEmpty();) {
        view = hop->open(packet);
        if (!view.error.isEmpty() || view.type != 0) {
            break;
        }
        hop = remailerAt(view.nextAddress);
        packet = view.next;
    }
    return view;
}

struct Window {
    QTemporaryDir directory;
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    ScriptedEngineDialogs dialogs{state};
    ScriptedEncryptor encryptor{message};
    ChainBuilder builder{state, message, dialogs, prompts, encryptor};
    MainCommands commands{state, message, prompts};

    // Writes the keys and the statistics table, then fills in a message with one recipient, a
    // subject and a one-line body. The tests compare against these values to see whether a build
    // changed the message.
    Window() {
        QByteArray pubring;
        QByteArray table = " Last Updated - 1/3/2027\r\nname address history latency uptime\r\n";
        for (const MixTestRemailer& remailer : remailers()) {
            pubring += remailer.pubringEntry();
            // Each remailer gets a latency of 20 minutes and 99.50% up time. The selector text and
            // the expected delay of the chain follow from these figures.
            table +=
                (remailer.name() + u' ' + remailer.address() + u" ++++++  0:20:00 99.50%\r\n"_s)
                    .toLatin1();
        }
        writeFileBytes(directory.filePath(u"pubring.mix"_s), pubring);
        writeFileBytes(directory.filePath(u"mlist.txt"_s), table);
        // Has to be set before a test calls ChooseRemailerType, which reads the two files from
        // here.
        state.ProgramDirectory = directory.path();
        message.setHeaderCaption(1, u"To:"_s);
        message.setHeaderCaption(2, u"Subject:"_s);
        message.setHeaderVisible(1, true);
        message.setHeaderVisible(2, true);
        message.setToText(u"reader@final.example"_s);
        message.setHeaderText(2, u"Plans"_s);
        message.setBodyText(u"Hello."_s + CRLF);
    }
};

}  // namespace

// The tests go the way of a user: ChooseRemailerType fills the selector, an item is selected, and
// BuildRemailerChain replaces recipient and body with the first packet. deliveredFrom then opens
// that packet with the test remailers' keys to see what would arrive.
class TestMixmasterChain : public QObject {
    Q_OBJECT
  private slots:
    void selectorOffersTheTypeTwoRemailers() {
        Window window;
        window.commands.ChooseRemailerType(MixmasterType);
        QVERIFY(window.message.isChecked(u"RemailersMix"_s));
        QVERIFY(!window.message.isChecked(u"RemailersCP"_s));
        const QStringList items = window.message.selectorItems();
        // "none", "chain" and the four remailers.
        QCOMPARE(items.size(), 6);
        QCOMPARE(items.mid(0, 2), (QStringList{u"none"_s, u"chain"_s}));
        // The address is padded to 33 columns, with latency and up time after it.
        QCOMPARE(items.at(2), u"mix0@mix.test"_s.leftJustified(33) + u" 0:20:00  99.50%"_s);
        QVERIFY(window.prompts.messageTexts().isEmpty());

        // Going back to the other type must take the Mixmaster entries out of the selector again.
        window.commands.ChooseRemailerType(CypherpunkType);
        QVERIFY(!window.message.selectorItems().contains(items.at(2)));
    }

    void oneRemailerAndAChainCarryTheMessage() {
        Window window;
        window.commands.ChooseRemailerType(MixmasterType);
        window.message.selectSelectorItem(3);  // mix1
        QVERIFY(window.builder.BuildRemailerChain());
        // The mail now goes to the first hop, and the reader's address travels inside the packet.
        QCOMPARE(window.message.toText(), u"mix1@mix.test"_s);
        QCOMPARE(window.message.headerText(2), QString());  // the subject travels inside
        QVERIFY(window.message.bodyText().startsWith(u"::\r\nRemailer-Type: Mixmaster"_s));
        // With a single remailer the first hop is also the last, so one opening reaches the text.
        MixHopView last =
            deliveredFrom(window.message.toText(), window.message.bodyText().toLatin1());
        QCOMPARE(last.error, QString());
        QVERIFY(last.chunk.contains("Subject: Plans"));
        QVERIFY(last.chunk.endsWith("\0Hello.\n"));
        QVERIFY(window.builder.mixmaster().showsLastBuild());

        Window chained;
        chained.commands.ChooseRemailerType(MixmasterType);
        chained.message.selectSelectorItem(1);  // chain
        // Mixes the three forms a hop can take: a whole selector line, the random entry and a bare
        // address. Only the ends are fixed, so the checks below name mix0 and mix3 but not the hop
        // between them.
        chained.dialogs.answerChainEditor(
            {chained.message.selectorItems().at(2), RandomHopEntry(), u"mix3@mix.test"_s});
        QVERIFY(chained.builder.BuildRemailerChain());
        QCOMPARE(chained.message.toText(), u"mix0@mix.test"_s);
        last = deliveredFrom(chained.message.toText(), chained.message.bodyText().toLatin1());
        QCOMPARE(last.error, QString());
        QVERIFY(last.chunk.endsWith("\0Hello.\n"));
        const QStringList preview = chained.builder.mixmaster().previewLines();
        // A title line, one line for each of the three hops, and the expected delay.
        QCOMPARE(preview.size(), 5);
        QVERIFY2(preview.at(3).startsWith(u"  3. mix3 (mix3@mix.test) sees a packet"_s),
                 qPrintable(preview.join(u'\n')));
        // Three hops of 20 minutes each.
        QCOMPARE(preview.last(), u"  Expected delay: 1:00 hours."_s);

        Window cancelled;
        cancelled.commands.ChooseRemailerType(MixmasterType);
        cancelled.message.selectSelectorItem(1);
        // An empty answer counts as cancelling the editor. The build then returns false, and the
        // recipient stays as it was.
        cancelled.dialogs.answerChainEditor({});
        QVERIFY(!cancelled.builder.BuildRemailerChain());
        QCOMPARE(cancelled.message.toText(), u"reader@final.example"_s);
    }

    void failuresLeaveTheMessageAlone() {
        Window window;
        // Removed after the constructor wrote it and before the type is chosen, which is when the
        // program looks for it.
        QFile::remove(window.directory.filePath(u"pubring.mix"_s));
        window.commands.ChooseRemailerType(MixmasterType);
        QCOMPARE(window.message.selectorItems(), (QStringList{u"none"_s, u"chain"_s}));
        QVERIFY(window.prompts.messageTexts().last().contains(u"pubring.mix"_s));

        Window badSubject;
        badSubject.commands.ChooseRemailerType(MixmasterType);
        // "Subject: " and 90 letters make 99 characters, more than the 80 a Mixmaster field holds,
        // so the build fails after a remailer has been chosen.
        badSubject.message.setHeaderText(2, QString(90, u'x'));
        badSubject.message.selectSelectorItem(2);
        QVERIFY(!badSubject.builder.BuildRemailerChain());
        QCOMPARE(badSubject.message.toText(), u"reader@final.example"_s);
        QVERIFY2(
            badSubject.prompts.messageTexts().last().endsWith(u"The message was not changed."_s),
            qPrintable(badSubject.prompts.messageTexts().last()));
    }

    void sendingSendsEveryPacket() {
        // Declared before the server, so it is destroyed after it and the directory exists for as
        // long as the server object does.
        QTemporaryDir mail;
        CaptureSmtpServer server;
        const QString started = server.start(mail.path());
        // start returns an empty string on success and the reason otherwise.
        QVERIFY2(started.isEmpty(), qPrintable(started));
        Window window;
        window.state.ServerName = u"127.0.0.1"_s;
        window.state.SmtpPort = server.port();
        window.state.ServerDelay = 0;
        window.state.EmailAddress = u"me@example.org"_s;
        SmtpClient smtp(window.state, window.message, window.prompts);
        window.commands.ChooseRemailerType(MixmasterType);
        // 25001 bytes once the line end is a single character, plus the recipient and subject
        // fields. Two packets carry 20472 bytes and three carry 30708, so three are needed.
        window.message.setBodyText(QString(25000, u'y') + CRLF);
        window.message.selectSelectorItem(4);  // mix2
        QVERIFY(window.builder.BuildRemailerChain());
        QVERIFY2(window.message.statusText().contains(u"3 Mixmaster packets"_s),
                 qPrintable(window.message.statusText()));
        QVERIFY2(window.builder.mixmaster().sendAll(smtp), qPrintable(window.message.statusText()));
        QByteArray joined;
        for (int n = 1; n <= 3; ++n) {
            const QByteArray sent = fileBytes(mail.path() + u"/message%1.eml"_s.arg(n));
            QVERIFY2(sent.contains("To: mix2@mix.test"), sent.left(300).constData());
            // The subject must not show in the mail that travels to the remailer.
            QVERIFY(!sent.contains("Plans"));
            // The saved mail goes in with its SMTP headers, so the reader also has to find the
            // packet after other text.
            const MixHopView last = deliveredFrom(u"mix2@mix.test"_s, sent);
            QCOMPARE(last.error, QString());
            // The nth mail sent carries chunk n, which is why the chunks can simply be appended.
            QCOMPARE(last.chunkNumber, n);
            joined += last.chunk;
        }
        // A fourth file would mean that a packet was sent twice or that the window's own text went
        // out as well.
        QVERIFY(!QFile::exists(mail.path() + u"/message4.eml"_s));
        QVERIFY(joined.endsWith(QByteArray(25000, 'y') + "\n"));
        // Once sent, the packets no longer count as the build on show.
        QVERIFY(!window.builder.mixmaster().showsLastBuild());
    }
};

QTEST_GUILESS_MAIN(TestMixmasterChain)
#include "test_mixmaster_chain.moc"
