// The finger dialog RemailerInfoDialog against a small finger server on a loopback port, and the
// assembly of the reply from the socket's notifications.

#include "core/finger/FingerReply.h"
#include "core/state/ProgramConstants.h"
#include "gui/dialogs/RemailerInfoDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/FingerTestServer.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

using Pieces = QList<std::pair<QString, bool>>;

namespace {

// A program directory, the prompts and the dialog, pointed at a server on this machine.
struct FingerFixture {
    // Members are destroyed in reverse order, so the dialog goes first, while the prompts and the
    // folder it was given still exist.
    QTemporaryDir directory;
    ScriptedPrompts prompts;
    std::unique_ptr<RemailerInfoDialog> dialog;

    explicit FingerFixture(const FingerService& service) {
        dialog = std::make_unique<RemailerInfoDialog>(directory.path(), prompts, service);
    }

    // toPlainText separates lines with a single line feed, so expected texts for the box use that
    // and never CR LF.
    QString shown() const { return control<QPlainTextEdit>(*dialog, "Text1")->toPlainText(); }

    // Returns no value when finger.txt cannot be opened, which keeps a missing file apart from an
    // empty one. The file is read without text translation, so the tests compare the exact CR LF
    // bytes.
    std::optional<QByteArray> saved() const {
        QFile file(directory.filePath(u"finger.txt"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }
};

FingerService loopback(quint16 port) {
    return {u"127.0.0.1"_s, port};
}

// A port on which nothing listens: the system gave it out a moment ago.
quint16 closedPort() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. The server closes when it goes out of scope, and a
    // connection to the returned port is then refused.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("cannot listen on loopback");
    }
    return server.serverPort();
}

QByteArray longList() {
    QByteArray list;
    // Each line is 47 bytes plus the digits of its number, about 152,000 bytes in all. That takes
    // many pieces at 1000 bytes each, yet stays far below the limit at which a reply is cut.
    for (int i = 0; i < 3000; ++i) {
        list += "remailer" + QByteArray::number(i) + "@example.net   12:34  99.9%  ++++++++\r\n";
    }
    return list;
}

}  // namespace

class TestFinger : public QObject {
    Q_OBJECT
  private slots:
    void piecesBecomeLines_data();
    void piecesBecomeLines();
    void showsTheDialog();
    void replyIsShownAndSaved_data();
    void replyIsShownAndSaved();
    void secondGetInfoAppends();
    void leavingTheDialog_data();
    void leavingTheDialog();
    void connectFailures_data();
    void connectFailures();
    void brokenConnectionKeepsWhatArrived();
    void unwritableFileKeepsTheDialogOpen();
    void endlessReplyIsCutAtTheLimit_data();
    void endlessReplyIsCutAtTheLimit();
};

// A piece is a text and a flag that is true when a line feed ended it. The line feed is not part
// of the text, but a carriage return before it still is, so "one\r" with true is one line end and
// not two.
void TestFinger::piecesBecomeLines_data() {
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QString>("text");
    QTest::newRow("lines ending in CRLF")
        << Pieces{{u"one\r"_s, true}, {u"two\r"_s, true}} << u"one\ntwo\n"_s;
    QTest::newRow("a line in several pieces")
        << Pieces{{u"al"_s, false}, {u"pha"_s, false}, {u" 99%\r"_s, true}} << u"alpha 99%\n"_s;
    // The CR closes one piece and its LF arrives with the next, empty one. Together they are one
    // line end, so a CR at the end of a piece cannot be judged before the next piece is known.
    QTest::newRow("CR and LF in different pieces")
        << Pieces{{u"one\r"_s, false}, {QString(), true}, {u"two"_s, false}} << u"one\ntwo"_s;
    // After "two\r" the next piece starts with ordinary text, so that CR was a line end by itself,
    // like the one inside the piece.
    QTest::newRow("lone CRs end lines")
        << Pieces{{u"one\rtwo\r"_s, false}, {u"three"_s, false}} << u"one\ntwo\nthree"_s;
    // A second, empty piece with a line feed is an empty line and must not be lost.
    QTest::newRow("bare line feeds") << Pieces{{u"one"_s, true}, {QString(), true}} << u"one\n\n"_s;
    // No further piece follows to settle the CR, so the line end must be there at the latest when
    // finish() is called.
    QTest::newRow("reply ending in a lone CR") << Pieces{{u"last\r"_s, false}} << u"last\n"_s;
}

void TestFinger::piecesBecomeLines() {
    QFETCH(Pieces, pieces);
    QFETCH(QString, text);
    FingerReplyText reply;
    QString shown;
    for (const auto& [piece, complete] : pieces) {
        // add returns only the text that is ready to show, and finish returns what was still held
        // back. The expected text is the two joined together, whichever call delivered a
        // character.
        shown += reply.add(piece, complete);
    }
    shown += reply.finish();
    QCOMPARE(shown, text);
    // A second finish() must give nothing, or the end of the reply would be shown twice.
    QCOMPARE(reply.finish(), QString());
}

void TestFinger::showsTheDialog() {
    // The real service is only inspected here. Get Info is not pressed, so no connection is
    // opened.
    FingerFixture f(RemailerInfoDialog::defaultService());
    QCOMPARE(f.dialog->windowTitle(), u"Latest Remailer Information"_s);
    QCOMPARE(control<QPushButton>(*f.dialog, "Command1")->text(), u"Get Info"_s);
    QCOMPARE(control<QPushButton>(*f.dialog, "Command2")->text(), u"Done"_s);
    const QString label = control<QLabel>(*f.dialog, "Label1")->text();
    QVERIFY2(label.contains(u"remailer-info@"_s + FingerHost()), qPrintable(label));
    QVERIFY2(label.contains(u"finger.txt"_s), qPrintable(label));
    QVERIFY(QFontInfo(control<QPlainTextEdit>(*f.dialog, "Text1")->font()).fixedPitch());
    // Port 79 is the port registered for the finger protocol.
    QCOMPARE(RemailerInfoDialog::defaultService().port, 79);
}

// The box shows line feeds, while the file gets CR LF for every line end and one more CR LF after
// the text. With closeAtOnce the server hangs up without waiting for a query.
void TestFinger::replyIsShownAndSaved_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closeAtOnce");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("lines ending in CRLF")
        << QByteArray("Remailer list\r\n\r\nalpha@example.net  1:00  99%\r\n") << false
        << u"Remailer list\n\nalpha@example.net  1:00  99%\n"_s
        << QByteArray("Remailer list\r\n\r\nalpha@example.net  1:00  99%\r\n\r\n");
    // All three kinds of line end in one reply. In "crcrlf\r\r\n" the first CR stands alone and
    // the second belongs to the LF, which makes two line ends and so an empty line.
    QTest::newRow("odd line ends")
        << QByteArray("lf\ncr\rcrcrlf\r\r\nend\r\n") << false << u"lf\ncr\ncrcrlf\n\nend\n"_s
        << QByteArray("lf\r\ncr\r\ncrcrlf\r\n\r\nend\r\n\r\n");
    // The unfinished line is kept as it is. In the file the CR LF added after the text ends it, so
    // no empty line follows.
    QTest::newRow("server closes in the middle of a line")
        << QByteArray("first\r\nsec") << false << u"first\nsec"_s << QByteArray("first\r\nsec\r\n");
    // An empty reply is saved as a lone CR LF.
    QTest::newRow("server closes before the query")
        << QByteArray() << true << QString() << QByteArray("\r\n");
    const QByteArray list = longList();
    QTest::newRow("a long list in many pieces")
        << list << false << QString::fromLatin1(list).replace(u"\r\n"_s, u"\n"_s) << list + "\r\n";
}

void TestFinger::replyIsShownAndSaved() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, closeAtOnce);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    FingerTestServer server;
    QVERIFY(server.listen());
    server.replies = {reply};
    // Small pieces make the list arrive with lines cut at arbitrary places, so joining them is
    // tested over a real connection too.
    server.pieceBytes = 1000;
    server.closeAtOnce = closeAtOnce;
    FingerFixture f(loopback(server.port()));
    auto* socket = f.dialog->findChild<TcpClientSocket*>(u"IPPort1"_s);
    QVERIFY(socket != nullptr);
    // The spy must be in place before the connection is opened, or an early Closed signal could be
    // missed.
    QSignalSpy closed(socket, &TcpClientSocket::Closed);

    press(*f.dialog, "Command1");
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
    // Polled as well, because the box need not be up to date at the moment the socket reports that
    // it has closed.
    QTRY_COMPARE(f.shown(), shown);
    QCOMPARE(server.queries,
             closeAtOnce ? QList<QByteArray>{} : QList<QByteArray>{"remailer-list\n"});
    press(*f.dialog, "Command2");
    QCOMPARE(f.saved(), std::optional<QByteArray>(saved));
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    // A server that closes in the normal way is the regular end of a finger reply, so no message
    // may appear.
    QCOMPARE(f.prompts.messageTexts(), QStringList());
}

void TestFinger::secondGetInfoAppends() {
    FingerTestServer server;
    QVERIFY(server.listen());
    server.replies = {"first list\r\n", "second list\r\n"};
    FingerFixture f(loopback(server.port()));

    press(*f.dialog, "Command1");
    // The first connection must be over and its text shown before Get Info is pressed again, so
    // that the two replies cannot mix.
    QTRY_COMPARE(server.connectionsEnded, 1);
    QTRY_COMPARE(f.shown(), u"first list\n"_s);
    press(*f.dialog, "Command1");
    QTRY_COMPARE(f.shown(), u"first list\nsecond list\n"_s);
    press(*f.dialog, "Command2");
    // The additional CR LF comes once at the end of the file, not after each reply.
    QCOMPARE(f.saved(), std::optional<QByteArray>("first list\r\nsecond list\r\n\r\n"));
    QCOMPARE(server.queries.size(), 2);
    QCOMPARE(f.prompts.messageTexts(), QStringList());
}

// Done always writes the file, even with nothing fetched; leaving by Escape keeps the old one.
void TestFinger::leavingTheDialog_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("result");
    QTest::newRow("Done") << false << QByteArray("\r\n") << int(QDialog::Accepted);
    QTest::newRow("Escape") << true << QByteArray("an older list\r\n") << int(QDialog::Rejected);
}

void TestFinger::leavingTheDialog() {
    QFETCH(bool, escape);
    QFETCH(QByteArray, saved);
    QFETCH(int, result);
    // The port is closed, but no connection is tried: the test only leaves the dialog, with an
    // empty text box.
    FingerFixture f(loopback(closedPort()));
    // An older file makes the two ways out distinguishable: Done replaces its content with a lone
    // CR LF, and Escape must leave it untouched.
    QFile old(f.directory.filePath(u"finger.txt"_s));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older list\r\n");
    old.close();
    f.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));

    cancel(*f.dialog, "Command2", escape);
    QCOMPARE(f.saved(), std::optional<QByteArray>(saved));
    QCOMPARE(f.dialog->result(), result);
    QVERIFY(!f.dialog->isVisible());
}

// A refused connection is reported by the socket under the program's title, while a host that
// cannot be resolved gets its own text, title and icon. Only the start of the text is given,
// because the socket's description varies by system.
void TestFinger::connectFailures_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("refusedPort");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<PromptIcon>("icon");
    // The socket's own description follows "Connection error: ".
    QTest::newRow("refused port") << u"127.0.0.1"_s << true << u"Connection error: "_s
                                  << programTitle() << PromptIcon::None;
    // Names under .invalid are reserved and never resolve, so this row does not depend on any real
    // host.
    QTest::newRow("unresolvable host")
        << u"no-such-host.invalid"_s << false
        << u"Couldn't connect to remailer-info@no-such-host.invalid."_s << u"Connect Error"_s
        << PromptIcon::Exclamation;
}

void TestFinger::connectFailures() {
    QFETCH(QString, host);
    QFETCH(bool, refusedPort);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(PromptIcon, icon);
    FingerFixture f({host, refusedPort ? closedPort() : 79});

    press(*f.dialog, "Command1");
    // A failing name lookup can take long on some systems, hence the generous limit of 40 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.prompts.records.size(), 1, 40000);
    const ScriptedPrompts::Record& box = f.prompts.records.first();
    QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
    // For the refused port something must follow the fixed text, so a message without the socket's
    // description fails. The other row has no such part.
    QVERIFY2(box.text.size() > text.size() || !refusedPort, qPrintable(box.text));
    QVERIFY(!box.text.endsWith(u"OK"_s));
    QCOMPARE(box.title, title);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, PromptButtons::Ok);
    QVERIFY(f.shown().isEmpty());
    // One failure, one box; and the dialog can still be left with its empty text saved.
    QTest::qWait(50);
    QCOMPARE(f.prompts.records.size(), 1);
    press(*f.dialog, "Command2");
    QCOMPARE(f.saved(), std::optional<QByteArray>("\r\n"));
}

// An end in error is told to the user, and what arrived before it stays and is saved.
void TestFinger::brokenConnectionKeepsWhatArrived() {
    FingerTestServer server;
    QVERIFY(server.listen());
    server.replies = {"partial list\r\n"};
    FingerFixture f(loopback(server.port()));
    auto* socket = f.dialog->findChild<TcpClientSocket*>(u"IPPort1"_s);
    QVERIFY(socket != nullptr);

    press(*f.dialog, "Command1");
    QTRY_COMPARE(f.shown(), u"partial list\n"_s);
    // The signals are emitted by hand because a real reset at a chosen point is hard to produce.
    // The piece has no line end and is followed directly by the error, so it is text still pending
    // when the connection breaks.
    emit socket->TextArrived(u"cut off"_s, false);
    emit socket->Closed(TcpClientSocket::ConnectionReset, u"Connection reset by peer"_s);
    QCOMPARE(f.prompts.messageTexts(),
             QStringList{u"Connection broken: Connection reset by peer"_s});
    QCOMPARE(f.prompts.records.first().title, programTitle());
    press(*f.dialog, "Command2");
    // The pending text is in the file after the first line, and the CR LF added on saving ends it.
    QCOMPARE(f.saved(), std::optional<QByteArray>("partial list\r\ncut off\r\n"));
}

// A finger.txt that cannot be replaced is reported, and the dialog stays open with its text.
void TestFinger::unwritableFileKeepsTheDialogOpen() {
    FingerFixture f(loopback(closedPort()));
    // A folder with the file's name cannot be opened for writing, whatever rights the test runs
    // with.
    QVERIFY(QDir(f.directory.path()).mkdir(u"finger.txt"_s));
    f.dialog->show();

    press(*f.dialog, "Command2");
    QCOMPARE(f.prompts.records.size(), 1);
    // The start of the message varies, so only its fixed end is compared.
    QVERIFY2(f.prompts.records.first().text.endsWith(
                 u" error in the save routine.  Couldn't write finger.txt."_s),
             qPrintable(f.prompts.records.first().text));
    QCOMPARE(f.prompts.records.first().title, programTitle());
    QVERIFY(f.dialog->isVisible());
}

// A service that never stops, or sends one line without end, or binary data: the dialog keeps
// the first megabyte, ends the connection and says so, and shows control bytes as symbols.
void TestFinger::endlessReplyIsCutAtTheLimit_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("endless lines") << QByteArray("remailer@example.net  12:34  99.9%\r\n");
    // With no line end at all, the limit has to work on characters and cannot wait for a line to
    // be complete.
    QTest::newRow("a line that never ends") << QByteArray(4096, 'x');
    QByteArray binary;
    // Every byte value from 0 to 255 occurs, so each control character and all bytes above 127
    // pass through the dialog.
    for (int i = 0; i < 256; ++i) {
        binary += char(i);
    }
    QTest::newRow("binary data") << binary;
}

void TestFinger::endlessReplyIsCutAtTheLimit() {
    QFETCH(QByteArray, pattern);
    FingerTestServer server;
    QVERIFY(server.listen());
    server.endlessPattern = pattern;
    FingerFixture f(loopback(server.port()));

    press(*f.dialog, "Command1");
    // The server sends without end, so the connection can only finish here because the dialog
    // closes it.
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionsEnded, 1, 30000);
    QCOMPARE(f.prompts.records.size(), 1);
    QVERIFY2(f.prompts.records.first().text.contains(u"only its first megabyte is kept"_s),
             qPrintable(f.prompts.records.first().text));
    // The box must hold exactly the limit, neither losing text at the cut nor taking in the rest
    // of the last piece.
    QTRY_COMPARE(f.shown().size(), FingerConnection::MaxReplyChars);
    // Shows that more was sent than is kept, so the cut comes from the limit and not from a lack
    // of data.
    QVERIFY(server.bytesSent > FingerConnection::MaxReplyChars);
    const QString shown = f.shown();
    for (const QChar c : shown) {
        // Line feed and tab are the only characters below the space that may remain, and 0x7f is
        // refused as well. A carriage return or an escape left in the text would fail here, with
        // its code printed in hexadecimal.
        QVERIFY2(c >= u' ' ? c != QChar(0x7f) : (c == u'\n' || c == u'\t'),
                 qPrintable(QString::number(c.unicode(), 16)));
    }
    // Only the binary row contains a zero byte. Its symbol is U+2400 plus the code, so byte 0
    // shows as U+2400 and the escape character 0x1b as U+241B.
    if (pattern.contains('\0')) {
        QVERIFY(shown.contains(QChar(0x2400)) && shown.contains(QChar(0x241b)));
    }
    // A reply that was cut can still be saved, and the dialog ends as it does after a complete
    // one.
    press(*f.dialog, "Command2");
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    QVERIFY(f.saved().has_value());
}

QTEST_MAIN(TestFinger)
#include "test_remailer_info_dialog.moc"
