// The main window's Edit > Options..., Remailers > Get remailer info... and Remailers > Update
// statistics... commands open their dialogs modally over the window, with the program directory
// of the shared state.

#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/DialogInput.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Triggers a menu command, operates the dialog it opens and then checks the effect on files,
// shared state and window. The dialogs are modal, so each test sets up a ModalAnswer with its key
// presses and input before calling trigger(). The window is rebuilt for each test, but the state
// and the temporary directory serve the whole run, so files and values written by one test remain
// for the next.
class TestForm1TextDialogs : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QVERIFY(m_directory.isValid());
        // Set before the window is built, so that the window and its parts start out with the
        // temporary directory.
        m_state.ProgramDirectory = m_directory.path();
        m_window = std::make_unique<MainWindow>(
            MainWindowServices{m_state, m_prompts, m_clipboard, m_help, m_dialogs});
        m_parts = std::make_unique<MainWindowTestParts>(MainWindowTestParts::Services{
            m_state, *m_window, m_prompts, m_clipboard, m_dialogs, m_runner});
    }
    void cleanup() {
        m_parts.reset();
        m_window.reset();
    }

    // The header typed in the editor is kept in HEADER.TXT and inserted by "Insert header".
    void editOptionsEditsTheHeader() {
        QString opened;
        // Must exist before the command is triggered, since trigger() returns only once the modal
        // dialog has closed. The callback notes the object name to show which dialog came up.
        ModalAnswer answer([&opened](QDialog& dialog) {
            opened = dialog.objectName();
            control<QPlainTextEdit>(dialog, "Text1")->setPlainText(u"X-Note: hello"_s);
            press(dialog, "Command1");
        });
        trigger("EditOptions");
        QVERIFY(answer.answered());
        QCOMPARE(opened, u"Form17"_s);
        QCOMPARE(m_state.HeaderText, u"X-Note: hello"_s);
        // The file ends with a line break that the text in the state does not have.
        QCOMPARE(readFile(u"HEADER.TXT"_s), QByteArray("X-Note: hello\r\n"));

        // Emptied first, so that the body afterwards holds the inserted header and nothing else.
        m_window->setBodyText(QString());
        trigger("EditHeader");
        QCOMPARE(m_window->bodyText(), u"X-Note: hello"_s);
    }

    void getRemailerInfoSavesFingerText() {
        QString opened;
        ModalAnswer answer([&opened](QDialog& dialog) {
            opened = dialog.objectName();
            press(dialog, "Command2");
        });
        trigger("RemailersUpdate");
        QVERIFY(answer.answered());
        QCOMPARE(opened, u"Form23"_s);
        // Nothing was typed or fetched, so the saved file holds just a line end. A file that was
        // not written would read as "(missing)" and fail.
        QCOMPARE(readFile(u"finger.txt"_s), QByteArray("\r\n"));
    }

    // The selector offers the fetched list as soon as the dialog has installed it.
    void updatedStatisticsReachTheSelectorAtOnce() {
        m_state.SettingsFilePath = m_directory.filePath(u"NIMBREL.INI"_s);
        writeFile(u"CPMAILERS.TXT"_s, "old\r\nh\r\nr\r\n         old@r.example\r\n");
        writeFile(u"RMINFO.TXT"_s, "old\r\n<old@r.example> cpunk\r\n");
        LoadRemailerList(m_state);
        LoadRemailerCaps(m_state);
        HttpTestServer server;
        // One page serves both addresses entered below: it holds the capability line as well as
        // the statistics table.
        server.pages.insert(u"/rlist.txt"_s,
                            {"$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk\";\n"
                             "Last update: today\nremailer address history latency uptime\n---\n"
                             "dizum remailer@dizum.example ++++ 4:00 99.9%\n"});
        QVERIFY(server.listen());
        QString opened;
        ModalAnswer answer([&opened, &server](QDialog& dialog) {
            opened = dialog.objectName();
            control<QLineEdit>(dialog, "Text1")->setText(server.url(u"/rlist.txt"_s));
            control<QLineEdit>(dialog, "Text2")->setText(server.url(u"/rlist.txt"_s));
            press(dialog, "Command1");
        });
        trigger("RemailersStats");
        QVERIFY(answer.answered());
        QCOMPARE(opened, u"StatisticsUpdate"_s);
        // The two fixed entries come first. The 22-character address is padded to 33 columns, the
        // latency 4:00 appears as 0:04:00, and the ++++ history is left out.
        QCOMPARE(
            m_window->selectorItems(),
            (QStringList{u"none"_s, u"chain"_s,
                         u"remailer@dizum.example"_s.leftJustified(33) + u" 0:04:00   99.9%"_s}));
        QCOMPARE(m_state.Label9, u" Last Updated - today"_s);
    }

  private:
    void writeFile(const QString& name, const QByteArray& content) const {
        QFile file(m_directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void trigger(const char* item) {
        QAction* action = m_window->menuAction(QLatin1String(item));
        // A wrong item name ends the helper here with that name in the message, before the null
        // action is used.
        QVERIFY2(action != nullptr, item);
        action->trigger();
    }

    // The placeholder keeps a file that cannot be opened distinct from an empty one.
    QByteArray readFile(const QString& name) const {
        QFile file(m_directory.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir m_directory;
    AppState m_state;
    ScriptedPrompts m_prompts;
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    // Initialised from m_state, so it has to be declared after it.
    ScriptedEngineDialogs m_dialogs{m_state};
    RecordingRunner m_runner;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindowTestParts> m_parts;
};

QTEST_MAIN(TestForm1TextDialogs)
#include "test_main_window_text_dialogs.moc"
