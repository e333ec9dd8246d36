// Send, the Send button and Transfer with a remailer chosen but the message not wrapped for it:
// the real box asks before anything goes straight to the recipient under the user's address.

#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/qt/QtPrompts.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Recipient = u"reader@final.example"_s;
const QString Remailer = u"remailer@alpha.example.net"_s;
const QString Sender = u"me@home.example"_s;
// The line ending is part of the text, since the tests compare the body exactly with what the
// window returns.
const QString Body = u"Bring the map."_s + CRLF;

// A file that does not exist or cannot be opened gives an empty array, which the tests read as
// "nothing delivered".
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestMainWindowUnwrapped : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void asksBeforeSendingUnwrapped_data();
    void asksBeforeSendingUnwrapped();
    void transferAsksToo_data();
    void transferAsksToo();
    void nothingToAsk_data();
    void nothingToAsk();

  private:
    // The selector is driven by index, so the item is first looked up by its full text, including
    // the padding and the figures behind the address. An unknown text gives -1 and fails the test
    // before anything is selected.
    void choose(const QString& selectorItem) {
        const qsizetype index = m_window->selectorItems().indexOf(selectorItem);
        QVERIFY2(index >= 0, qPrintable(selectorItem));
        m_window->selectSelectorItem(int(index));
    }
    void run(const QString& command);
    QString delivered(int n, const char* part) const;
    QStringList recipientsOf(int n) const;

    // Serves all cases as the program directory, while the mail directory below is replaced for
    // each case.
    QTemporaryDir m_directory;
    std::unique_ptr<QTemporaryDir> m_mail;
    std::unique_ptr<CaptureSmtpServer> m_server;
    // Held by value and declared before m_dialogs, which is constructed with it. init() therefore
    // assigns a fresh state into this object and does not create another one.
    AppState m_state;
    QtPrompts m_prompts;
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    ScriptedEngineDialogs m_dialogs{m_state};
    RecordingRunner m_runner;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindowTestParts> m_parts;
};

// Sets up a message that is ready to send but not wrapped: a recipient and a body are filled in
// and one remailer is on offer, though not yet chosen. Choosing it is left to the tests.
void TestMainWindowUnwrapped::init() {
    QVERIFY(m_directory.isValid());
    // Each case has a server of its own, so its first message is message1.
    m_mail = std::make_unique<QTemporaryDir>();
    QVERIFY(m_mail->isValid());
    m_server = std::make_unique<CaptureSmtpServer>();
    // start() returns an error text, and an empty one means success. It has to come before the
    // state is filled, because the port is asked from the running server.
    const QString error = m_server->start(m_mail->path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_state = AppState{};
    m_state.ProgramDirectory = m_directory.path();
    m_state.SettingsFilePath = m_directory.filePath(u"NIMBREL.INI"_s);
    m_state.ServerName = u"127.0.0.1"_s;
    m_state.SmtpPort = m_server->port();
    m_state.ServerDelay = 0;
    m_state.EmailAddress = Sender;
    m_state.RealName = u"Me"_s;
    m_state.MailerWindowTitle = u"Stand-in Mailer"_s;
    // The address has 26 characters and is padded to 33, so the figures start at a fixed column.
    // The tests build the same string to find the item in the selector.
    m_state.List1 = {Remailer.leftJustified(33) + u" 0:20:00  99.90%"_s};
    m_state.RemailerCaps = {u"<remailer@alpha.example.net> cpunk pgp"_s};
    m_state.RemailerCapsCount = 1;
    m_window = std::make_unique<MainWindow>(
        MainWindowServices{m_state, m_prompts, m_clipboard, m_help, m_dialogs});
    // The window is constructed with the prompts, so they can be given their parent only once it
    // exists.
    m_prompts.setParent(m_window.get());
    m_parts = std::make_unique<MainWindowTestParts>(MainWindowTestParts::Services{
        m_state, *m_window, m_prompts, m_clipboard, m_dialogs, m_runner});
    // Registers a window under the title set in the state, which gives the transfer cases a mail
    // program to hand the message to.
    m_parts->windows.addWindow(m_state.MailerWindowTitle);
    m_window->menuAction(u"RemailersCP"_s)->trigger();
    m_window->setToText(Recipient);
    m_window->setBodyText(Body);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Takes things down against the order of their creation: the parts before the window they use, and
// the server after the window that sends to it.
void TestMainWindowUnwrapped::cleanup() {
    m_parts.reset();
    m_window.reset();
    m_server.reset();
}

// Command2 is the object name of the Send button; other names are taken as menu entries. This lets
// one data column cover both ways of sending.
void TestMainWindowUnwrapped::run(const QString& command) {
    if (command == u"Command2"_s) {
        m_window->findChild<QPushButton*>(command)->click();
    } else {
        m_window->menuAction(command)->trigger();
    }
}

// Reads one of the files the capture server keeps for message n, so delivered(1, "json") reads
// message1.json. The result is empty as long as the file is not there, which lets callers poll it.
QString TestMainWindowUnwrapped::delivered(int n, const char* part) const {
    return QString::fromUtf8(
        readAll(QDir(m_mail->path()).filePath(u"message%1.%2"_s.arg(n).arg(QLatin1String(part)))));
}

// Takes the recipients from the SMTP envelope and not from the message headers, as the envelope
// decides where the mail goes. A file that is absent or not valid JSON gives an empty list.
QStringList TestMainWindowUnwrapped::recipientsOf(int n) const {
    const QJsonObject envelope = QJsonDocument::fromJson(delivered(n, "json").toUtf8()).object();
    QStringList recipients;
    for (const auto& value : envelope.value(u"to"_s).toArray()) {
        recipients.append(value.toString());
    }
    return recipients;
}

void TestMainWindowUnwrapped::asksBeforeSendingUnwrapped_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");  // a button's caption, "Enter" or "Escape"
    QTest::addColumn<QString>("sentTo");  // "" when nothing may go out
    QTest::addColumn<bool>("wrapped");
    // Enter has to have the same effect as the "Wrap and send" button, so a quick key press never
    // sends the message unwrapped.
    QTest::newRow("Send, Enter wraps") << u"TransferSend"_s << u"Enter"_s << Remailer << true;
    QTest::newRow("Send button, Wrap and send")
        << u"Command2"_s << u"Wrap and send"_s << Remailer << true;
    QTest::newRow("Send, Send as it is")
        << u"TransferSend"_s << u"Send as it is"_s << Recipient << false;
    QTest::newRow("Send button, Cancel") << u"Command2"_s << u"Cancel"_s << QString() << false;
    QTest::newRow("Send, Escape") << u"TransferSend"_s << u"Escape"_s << QString() << false;
}

void TestMainWindowUnwrapped::asksBeforeSendingUnwrapped() {
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, sentTo);
    QFETCH(bool, wrapped);
    choose(Remailer.leftJustified(33) + u" 0:20:00  99.90%"_s);

    QString text;
    QStringList captions;
    QString defaultCaption;
    // The box is modal and holds up run() until it is answered, so the handler has to be in place
    // before the command starts. It only records what the box shows; the comparisons follow later,
    // since a failed check in here would leave just the lambda and not the test.
    ModalAnswer pressed([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        text = box.text();
        for (QAbstractButton* b : box.buttons()) {
            captions.append(b->text());
        }
        // A box without a default button leaves the caption empty, which then fails the comparison
        // below instead of following a null pointer.
        defaultCaption = box.defaultButton() != nullptr ? box.defaultButton()->text() : QString();
        if (answer == u"Enter"_s || answer == u"Escape"_s) {
            // The key goes to the box itself and not to a button, so the box's own default and
            // escape handling decides what happens.
            QTest::keyClick(&box, answer == u"Enter"_s ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == answer) {
                b->click();
            }
        }
    });
    run(command);
    QVERIFY(pressed.answered());
    QCOMPARE(text,
             u"This message is not wrapped for the remailer(s) yet. Send would deliver it "
             u"directly to reader@final.example, from me@home.example."_s);
    // Buttons are compared in the order the box returns them, so a changed order fails as well as
    // a changed caption.
    QCOMPARE(captions, (QStringList{u"Wrap and send"_s, u"Send as it is"_s, u"Cancel"_s}));
    QCOMPARE(defaultCaption, u"Wrap and send"_s);

    // After Cancel or Escape the recipient and the body must be just as init() set them, so the
    // user can go on editing the message.
    if (sentTo.isEmpty()) {
        QVERIFY(delivered(1, "eml").isEmpty());
        QCOMPARE(m_window->toText(), Recipient);
        QCOMPARE(m_window->bodyText(), Body);
        return;
    }
    // The delivery may show up a little later than the command returns, so this polls while events
    // go on being processed. The checks below rely on the message being there.
    QTRY_VERIFY(!delivered(1, "json").isEmpty());
    QCOMPARE(recipientsOf(1), QStringList{sentTo});
    const QString message = delivered(1, "eml");
    QCOMPARE(m_window->statusText(), u"Mail successfully sent."_s);
    // This line tells the remailer where to pass the message on. It must be there when the message
    // was wrapped and absent when it was sent as it is.
    QCOMPARE(message.contains(u"Request-Remailing-To: reader@final.example"_s), wrapped);
    QVERIFY(message.contains(u"Bring the map."_s));
    // Wrapping puts the remailer in the To: box, while the final recipient moves into the message
    // text.
    QCOMPARE(m_window->toText(), wrapped ? Remailer : Recipient);
}

void TestMainWindowUnwrapped::transferAsksToo_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("transferred");
    QTest::newRow("Wrap and send") << u"Wrap and send"_s << true;
    QTest::newRow("Cancel") << u"Cancel"_s << false;
}

// The hand-over to the mail program would put the same message under the user's own name.
void TestMainWindowUnwrapped::transferAsksToo() {
    QFETCH(QString, answer);
    QFETCH(bool, transferred);
    choose(Remailer.leftJustified(33) + u" 0:20:00  99.90%"_s);
    ModalAnswer pressed([&](QDialog& dialog) {
        for (QAbstractButton* b : static_cast<QMessageBox&>(dialog).buttons()) {
            if (b->text() == answer) {
                b->click();
            }
        }
    });
    run(u"TransferEu"_s);
    QVERIFY(pressed.answered());
    // The three checks go together: a transfer leaves window actions behind, the remailer in To:
    // and a body that starts with the "::" line, while Cancel leaves no action and the message as
    // it was.
    QCOMPARE(m_parts->windows.actions.isEmpty(), !transferred);
    QCOMPARE(m_window->toText(), transferred ? Remailer : Recipient);
    QCOMPARE(m_window->bodyText().startsWith(u"::"_s), transferred);
}

void TestMainWindowUnwrapped::nothingToAsk_data() {
    QTest::addColumn<bool>("remailerChosen");
    QTest::addColumn<bool>("appendFirst");
    QTest::addColumn<QString>("sentTo");
    QTest::newRow("no remailer chosen") << false << false << Recipient;
    // Here the message is wrapped first and a remailer is selected afterwards. The selection alone
    // must not bring up the question, as the message already goes to the remailer.
    QTest::newRow("wrapped by Append info, remailer chosen again") << true << true << Remailer;
}

void TestMainWindowUnwrapped::nothingToAsk() {
    QFETCH(bool, remailerChosen);
    QFETCH(bool, appendFirst);
    QFETCH(QString, sentTo);
    const QString entry = Remailer.leftJustified(33) + u" 0:20:00  99.90%"_s;
    if (appendFirst) {
        choose(entry);
        m_window->menuAction(u"ReamilerAppend"_s)->trigger();
    }
    if (remailerChosen) {
        choose(entry);
    }
    int boxes = 0;
    // Rejects a box that should not have come up, so that it cannot hold up the test, and counts
    // it. The expected count is zero.
    ModalAnswer counted([&boxes](QDialog& dialog) {
        ++boxes;
        dialog.reject();
    });
    run(u"TransferSend"_s);
    QTRY_VERIFY(!delivered(1, "json").isEmpty());
    QCOMPARE(boxes, 0);
    QCOMPARE(recipientsOf(1), QStringList{sentTo});
}

QTEST_MAIN(TestMainWindowUnwrapped)
#include "test_main_window_unwrapped.moc"
