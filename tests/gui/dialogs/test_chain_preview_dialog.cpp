// Remailers > Preview chain...: the route of the wrapped message in a window, hop by hop, read
// from the message as it is; before anything is wrapped, a word on how to get one.

#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The address typed into the To field. Wrapping moves it into the message and puts the first hop
// in its place, so the tests compare the To field with one or the other.
const QString Recipient = u"reader@final.example"_s;
// The chain in travelling order. Hops.at(0) is the address the wrapped mail is sent to.
const QStringList Hops{u"m1@remail.example"_s, u"m2@remail.example"_s};

QString entry(const QString& address, const QString& figures) {
    return address.leftJustified(33) + figures;
}

}  // namespace

// Qt Test uses one object of this class for the whole run. init() builds a new window for every
// test and every data row, but the other members live on, so a value that init() does not set,
// such as m_state.EmailAddress, keeps what an earlier test gave it.
class TestChainPreviewDialog : public QObject {
    Q_OBJECT
  private slots:
    // Leaves a main window with a message to Recipient that is not wrapped yet, two known
    // remailers and an SMTP port that refuses connections. The settings have to be in m_state
    // before the window is made from it.
    void init();
    void cleanup();
    void nothingWrappedYetSaysHowToGetARoute();
    void showsTheRouteOfTheWrappedMessage_data();
    void showsTheRouteOfTheWrappedMessage();
    void listsWhatTravelsInTheClear_data();
    void listsWhatTravelsInTheClear();
    void previewBeforeSendingIsOffUnlessChosen();
    void previewBeforeSendingAsksToGoOn_data();
    void previewBeforeSendingAsksToGoOn();

  private:
    // Wraps the message for both hops without touching the options, so it builds an encrypted
    // chain if RemailersPGP was checked beforehand.
    void wrapPlainChain();
    // A failed check marks the test as failed but returns from this helper only; the calling test
    // carries on with its next line.
    void trigger(const char* item) {
        QAction* action = m_window->menuAction(QLatin1String(item));
        QVERIFY2(action != nullptr, item);
        action->trigger();
    }

    QTemporaryDir m_directory;
    AppState m_state;
    ScriptedPrompts m_prompts;
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    // Takes m_state in its initializer, so m_state has to stay declared above it.
    ScriptedEngineDialogs m_dialogs{m_state};
    RecordingRunner m_runner;
    // Declared after the services it is given references to, so that it is destroyed before them.
    // m_parts refers to the window in turn and comes last for the same reason.
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindowTestParts> m_parts;
};

void TestChainPreviewDialog::init() {
    QVERIFY(m_directory.isValid());
    m_state.ProgramDirectory = m_directory.path();
    m_state.SettingsFilePath = m_directory.filePath(u"NIMBREL.INI"_s);
    // A send is refused at once: nothing listens on the port a probe just gave back.
    m_state.ServerName = u"127.0.0.1"_s;
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe holds it until init() returns and then
    // closes, which leaves a port number with no listener behind it.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_state.SmtpPort = probe.serverPort();
    // The first hop has figures and the second has none, so one route covers both a known latency
    // and the "unknown" wording.
    m_state.List1 = {entry(Hops.at(0), u" 0:20:00  99.90%"_s), entry(Hops.at(1), QString())};
    m_state.RemailerCaps = {u"<m1@remail.example> cpunk pgp latent"_s,
                            u"<m2@remail.example> cpunk pgp latent"_s};
    // The number of entries is a field of its own and has to be changed together with the list
    // above.
    m_state.RemailerCapsCount = 2;
    m_window = std::make_unique<MainWindow>(
        MainWindowServices{m_state, m_prompts, m_clipboard, m_help, m_dialogs});
    m_parts = std::make_unique<MainWindowTestParts>(MainWindowTestParts::Services{
        m_state, *m_window, m_prompts, m_clipboard, m_dialogs, m_runner});
    m_window->menuAction(u"RemailersCP"_s)->trigger();
    m_window->setToText(Recipient);
    m_window->setBodyText(u"Bring the map."_s + CRLF);
}

// The parts hold a reference to the window, so they go first.
void TestChainPreviewDialog::cleanup() {
    m_parts.reset();
    m_window.reset();
}

void TestChainPreviewDialog::nothingWrappedYetSaysHowToGetARoute() {
    int dialogs = 0;
    // Counts a window that should not open and closes it, so that a mistake shows up as a failed
    // comparison and does not leave the test waiting for input.
    ModalAnswer answer([&dialogs](QDialog& dialog) {
        ++dialogs;
        dialog.reject();
    });
    trigger("RemailersPreview");
    QCOMPARE(dialogs, 0);
    // The count is exact and init() does not empty the records, so no test that runs earlier may
    // leave a prompt behind.
    QCOMPARE(m_prompts.records.size(), 1);
    QVERIFY(m_prompts.records.first().text.startsWith(
        u"The message has not been wrapped for a remailer or a chain yet."_s));
    QCOMPARE(m_prompts.records.first().icon, PromptIcon::Information);
}

// The expected strings are fragments to be found anywhere in the route text, so their order in the
// list does not matter. The closing method is varied along with the encryption, which covers both
// in two rows.
void TestChainPreviewDialog::showsTheRouteOfTheWrappedMessage_data() {
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QStringList>("expected");
    // The total is the 0:20:00 latency of hop 1 plus the latent time of 2:00, which gives 2:20:00.
    // It reads "at least" because hop 2 has no figures to add.
    QTest::newRow("plain chain, closed with Close")
        << false << false
        << QStringList{u"Hop 1 of 2: m1@remail.example (latency 0:20:00, up time 99.9%)"_s,
                       u"  receives "_s,
                       u"not encrypted"_s,
                       u"  obeys    Request-Remailing-To: m2@remail.example"_s,
                       u"Latent-Time: +2:00"_s,
                       u"Hop 2 of 2: m2@remail.example (latency unknown, no statistics)"_s,
                       u"to reader@final.example, the recipient"_s,
                       u"Expected total delay: at least 2:20:00"_s,
                       u"Hop 2 (m2@remail.example) has no statistics: its latency is "
                       u"unknown."_s};
    // Two hours more than the plain chain: 0:20:00 plus twice the latent time of 2:00 gives
    // 4:20:00.
    QTest::newRow("encrypted chain, closed with Escape")
        << true << true
        << QStringList{u"its layer encrypted to its key"_s, u"(encrypted) to m2@remail.example"_s,
                       u"Expected total delay: at least 4:20:00"_s};
}

void TestChainPreviewDialog::showsTheRouteOfTheWrappedMessage() {
    QFETCH(bool, encrypt);
    QFETCH(bool, escape);
    QFETCH(QStringList, expected);
    // The options are checked before the wrapping because the build reads them; checking them
    // later would not change a message already wrapped.
    m_window->menuAction(u"RemailersLatent"_s)->trigger();
    if (encrypt) {
        m_window->menuAction(u"RemailersPGP"_s)->trigger();
    }
    m_window->selectSelectorItem(int(m_window->selectorItems().indexOf(u"chain"_s)));
    // Both scripted answers have to be in place before the append is triggered, since the build
    // asks for them while it runs.
    m_dialogs.answerAdvancedOptions(u"+2:00"_s, QString(), QString());
    m_dialogs.answerChainEditor(m_state.List1);
    // Menu items are looked up by name, so this spelling has to match the name the window uses.
    trigger("ReamilerAppend");
    QCOMPARE(m_window->toText(), Hops.at(0));
    // Kept to prove further down that opening the preview leaves the body alone.
    const QString wrapped = m_window->bodyText();

    QString opened;
    QString shown;
    bool readOnly = false;
    // Runs while the preview is open inside trigger(). What the checks need is copied into locals
    // here, because the dialog may be gone once trigger() returns.
    ModalAnswer answer([&](QDialog& dialog) {
        opened = dialog.objectName();
        auto* route = control<QPlainTextEdit>(dialog, "Text1");
        shown = route->toPlainText();
        readOnly = route->isReadOnly();
        cancel(dialog, "Command1", escape);
    });
    trigger("RemailersPreview");
    QVERIFY(answer.answered());
    QCOMPARE(opened, u"ChainPreview"_s);
    QVERIFY(readOnly);
    for (const QString& part : expected) {
        QVERIFY2(shown.contains(part), qPrintable(part + u"\n---\n"_s + shown));
    }
    // The message is still as it was built, so the note about a later change must be absent. The
    // second half of the test edits the body and expects that note.
    QVERIFY(!shown.contains(u"The message was changed"_s));
    // Looking changes nothing.
    QCOMPARE(m_window->bodyText(), wrapped);
    QCOMPARE(m_window->toText(), Hops.at(0));

    // An edit after the build is read as the message is now, and said to be so.
    m_window->setBodyText(wrapped + u"P.S."_s + CRLF);
    ModalAnswer again([&shown](QDialog& dialog) {
        shown = control<QPlainTextEdit>(dialog, "Text1")->toPlainText();
        dialog.reject();
    });
    trigger("RemailersPreview");
    QVERIFY(again.answered());
    // The note has to come first in the text, ahead of the route, so startsWith is used and not
    // contains.
    QVERIFY2(shown.startsWith(u"The message was changed after it was wrapped"_s),
             qPrintable(shown));
}

// Both lists are searched only in the part of the text before the first hop. A fragment ending in
// a line break also fixes the end of its line: "Subject: " followed by a break matches an empty
// subject only.
void TestChainPreviewDialog::listsWhatTravelsInTheClear_data() {
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    // The subject line is still listed but is empty, and of the body only the lines above the
    // encrypted layer are named.
    QTest::newRow("encrypted chain: the subject went inside")
        << true
        << QStringList{u"In the clear to hop 1 (m1@remail.example), and to anyone who sees the "
                       u"mail on its way:"_s,
                       u"  From: Sam <sam@home.example>"_s,
                       u"  Reply-To: <sam@home.example>"_s,
                       u"  Subject: \n"_s,
                       u"  To: m1@remail.example"_s,
                       u"  the same mail also goes to: copy@else.example"_s,
                       u"  the lines above its layer: ::, Encrypted: PGP\n"_s}
        << QStringList{u"Subject: Plans"_s};
    // Without encryption the subject stands in the open and the whole message counts as readable,
    // so there is no layer to list lines above.
    QTest::newRow("plain chain: everything, and the subject too")
        << false
        << QStringList{u"  Subject: Plans\n"_s, u"  the whole message, "_s,
                       u"bytes, not encrypted"_s}
        << QStringList{u"the lines above its layer"_s};
}

// Before the hops: the header lines the mail to hop 1 carries outside every layer, its other
// recipients, and what of the body hop 1 reads without its key.
void TestChainPreviewDialog::listsWhatTravelsInTheClear() {
    QFETCH(bool, encrypt);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    m_state.EmailAddress = u"sam@home.example"_s;
    m_state.RealName = u"Sam"_s;
    // Header field 2 is the subject and field 3 takes the further recipient, as the expected lines
    // show.
    m_window->setHeaderText(2, u"Plans"_s);
    m_window->setHeaderText(3, u"copy@else.example"_s);
    if (encrypt) {
        m_window->menuAction(u"RemailersPGP"_s)->trigger();
    }
    // Has to come after the encryption option and the header fields, which are what the wrapped
    // message is made from.
    wrapPlainChain();

    QString shown;
    ModalAnswer answer([&shown](QDialog& dialog) {
        shown = control<QPlainTextEdit>(dialog, "Text1")->toPlainText();
        dialog.reject();
    });
    trigger("RemailersPreview");
    QVERIFY(answer.answered());
    const qsizetype start = shown.indexOf(u"In the clear to hop 1"_s);
    const qsizetype end = shown.indexOf(u"Hop 1 of 2"_s);
    // indexOf gives -1 for a missing heading, so this one condition fails if either heading is
    // absent or if they come in the wrong order.
    QVERIFY2(start >= 0 && start < end, qPrintable(shown));
    // Cuts out the section before the hops. An absent fragment may still occur further down in the
    // route without failing the test.
    const QString clear = shown.mid(start, end - start);
    for (const QString& part : expected) {
        QVERIFY2(clear.contains(part), qPrintable(part + u"\n---\n"_s + shown));
    }
    for (const QString& part : absent) {
        QVERIFY2(!clear.contains(part), qPrintable(part + u"\n---\n"_s + shown));
    }
}

void TestChainPreviewDialog::wrapPlainChain() {
    m_window->selectSelectorItem(int(m_window->selectorItems().indexOf(u"chain"_s)));
    // The chain editor answers with both entries of List1, in the order of Hops.
    m_dialogs.answerChainEditor(m_state.List1);
    trigger("ReamilerAppend");
    QCOMPARE(m_window->toText(), Hops.at(0));
}

// As specified, Send sends at once; the window comes up only when the user asks for it.
void TestChainPreviewDialog::previewBeforeSendingIsOffUnlessChosen() {
    QVERIFY(!m_window->isChecked(u"RemailersPreviewFirst"_s));
    wrapPlainChain();
    int dialogs = 0;
    ModalAnswer answer([&dialogs](QDialog& dialog) {
        ++dialogs;
        dialog.reject();
    });
    // Taken after the wrapping, so the difference found below comes from the send and not from the
    // append.
    const QString status = m_window->statusText();
    trigger("TransferSend");
    QCOMPARE(dialogs, 0);
    QVERIFY(m_window->statusText() != status);  // the SMTP client ran
}

// Crosses the two commands that can send with the two answers to the preview.
void TestChainPreviewDialog::previewBeforeSendingAsksToGoOn_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("goOn");
    QTest::newRow("Append and send, cancelled") << u"TransferAS"_s << false;
    QTest::newRow("Append and send, sent") << u"TransferAS"_s << true;
    QTest::newRow("Send after Append info, cancelled") << u"TransferSend"_s << false;
    QTest::newRow("Send after Append info, sent") << u"TransferSend"_s << true;
}

void TestChainPreviewDialog::previewBeforeSendingAsksToGoOn() {
    QFETCH(QString, command);
    QFETCH(bool, goOn);
    trigger("RemailersPreviewFirst");
    QVERIFY(m_window->isChecked(u"RemailersPreviewFirst"_s));
    // The file is read straight after the menu item is triggered, so the choice must be saved at
    // that moment and not when the program closes.
    QFile settings(m_state.SettingsFilePath);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("PreviewChain=true"));

    // Send needs a message that is already wrapped. Append and send does the wrapping itself, so
    // for that command only the selection and the chain editor's answer are prepared.
    if (command == u"TransferSend"_s) {
        wrapPlainChain();
    } else {
        m_window->selectSelectorItem(int(m_window->selectorItems().indexOf(u"chain"_s)));
        m_dialogs.answerChainEditor(m_state.List1);
    }
    QString goOnCaption;
    QString shown;
    ModalAnswer answer([&](QDialog& dialog) {
        goOnCaption = control<QPushButton>(dialog, "Command1")->text();
        shown = control<QPlainTextEdit>(dialog, "Text1")->toPlainText();
        // Command1 carries the caption Send here and lets the command go on; Command2 calls it
        // off.
        press(dialog, goOn ? "Command1" : "Command2");
    });
    // The temporary byte array lives until the call returns, so the pointer passed to trigger()
    // stays valid throughout.
    trigger(command.toLatin1().constData());
    QVERIFY(answer.answered());
    QCOMPARE(goOnCaption, u"Send"_s);
    QVERIFY2(shown.contains(u"Hop 2 of 2: m2@remail.example"_s), qPrintable(shown));
    // Only Send hands it to the SMTP client; Cancel puts the message back as it was before the
    // build, and the preview has no route left to show. The command starts on an empty
    // status line, which only the SMTP client writes to here.
    QCOMPARE(!m_window->statusText().isEmpty(), goOn);
    if (goOn) {
        // After going on, the message is left wrapped and still addressed to the first hop.
        QCOMPARE(m_window->toText(), Hops.at(0));
        return;
    }
    // This holds for Send as well, where the wrapping was a separate step before the command:
    // cancelling undoes that too, and the chain stays selected.
    QCOMPARE(m_window->toText(), Recipient);
    QCOMPARE(m_window->bodyText(), u"Bring the map."_s + CRLF);
    QCOMPARE(m_window->selectorText(), u"chain"_s);
    // Earlier steps may have left records, and the next check counts exactly one.
    m_prompts.records.clear();
    trigger("RemailersPreview");
    QCOMPARE(m_prompts.records.size(), 1);
    QVERIFY(m_prompts.records.first().text.startsWith(u"The message has not been wrapped"_s));
}

QTEST_MAIN(TestChainPreviewDialog)
#include "test_chain_preview_dialog.moc"
