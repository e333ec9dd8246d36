// The main window's Web menu: built from URLS.TXT into the Web1 array, its items open their
// pages, and "Options..." opens the Web browser options.

#include "core/web/WebPages.h"
#include "gui/dialogs/BrowserOptionsDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Qt Test runs init and cleanup around each test and each data row, so every case starts from a
// new fixture and window. LoadWebMenu is left to the tests, which lets one of them replace
// URLS.TXT before it is read.
class TestForm1Web : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_fixture = std::make_unique<SettingsFixture>();
        // Three lines give three entries: a page, a separator written as a lone "-", and a page
        // whose address itself holds a comma. Only the first comma of a line may split caption
        // from address, so the last one must keep "?q=a,b" whole.
        m_fixture->writeDataFile(u"URLS.TXT"_s,
                                 "&GnuPG,https://gnupg.org/\r\n-\r\n"
                                 "&Search,https://example.org/?q=a,b\r\n");
        AppState& state = m_fixture->state;
        state.BrowserPath = u"/usr/bin/browser"_s;
        // The title of the window added at the end of init starts with this text, and choosing a
        // page is expected to focus that window.
        state.BrowserString = u"Browser - ["_s;
        state.UrlStart = u"^l"_s;
        state.UrlEnd = u"~"_s;
        m_dialogs = std::make_unique<ScriptedEngineDialogs>(state);
        m_window = std::make_unique<MainWindow>(
            MainWindowServices{state, m_fixture->prompts, m_clipboard, m_help, *m_dialogs});
        // The clipboard is a plain member that outlives each test. Without clearing it, an address
        // left by an earlier row could satisfy the clipboard check of the next one.
        m_clipboard.clear();
        m_parts = std::make_unique<MainWindowTestParts>(MainWindowTestParts::Services{
            state, *m_window, m_fixture->prompts, m_clipboard, *m_dialogs, m_runner});
        m_browser = m_parts->windows.addWindow(u"Browser - [Home]"_s);
    }

    void cleanup() {
        // The parts are built on the window, and both on the fixture's state, so they go in the
        // reverse order of their creation.
        m_parts.reset();
        m_window.reset();
        m_fixture.reset();
    }

    void loadedMenuFollowsTheFile() {
        m_parts->web.LoadWebMenu();

        // The separator counts as an item, while "Options..." does not.
        QCOMPARE(m_window->webItemCount(), 3);
        QStringList shown;
        for (QAction* item : m_window->menuAction(u"WebMenu"_s)->menu()->actions()) {
            // A separator carries no text, which some styles would draw as a heading.
            shown.append(item->isSeparator() ? u"separator "_s + item->text() : item->text());
        }
        QCOMPARE(shown,
                 (QStringList{u"&Options..."_s, u"&GnuPG"_s, u"separator "_s, u"&Search"_s}));
        // Web items are numbered from 1, and loading reuses the existing Web1 action for the first
        // line instead of adding another.
        QCOMPARE(m_window->webItem(1), m_window->menuAction(u"Web1"_s));
        QVERIFY(m_window->webItem(1)->isVisible());
    }

    void emptyFileHidesTheDesignItem() {
        m_fixture->writeDataFile(u"URLS.TXT"_s, "");
        m_parts->web.LoadWebMenu();
        // The count stays at 1 because the design item is hidden, not removed.
        QCOMPARE(m_window->webItemCount(), 1);
        QVERIFY(!m_window->webItem(1)->isVisible());
    }

    // The design item Web1 and the items added after it reach the page launcher alike.
    void choosingAnItemTypesItsAddress_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("address");
        QTest::newRow("design item") << 1 << u"https://gnupg.org/"_s;
        // The separator takes number 2, so the second page is item 3.
        QTest::newRow("added item") << 3 << u"https://example.org/?q=a,b"_s;
    }

    void choosingAnItemTypesItsAddress() {
        QFETCH(int, item);
        QFETCH(QString, address);
        m_parts->web.LoadWebMenu();

        m_window->webItem(item)->trigger();

        QCOMPARE(m_parts->windows.actions.value(0), QStringLiteral("focus %1").arg(m_browser));
        // The address is pasted from the clipboard, not typed key by key, as the fourth of five
        // recorded actions.
        QCOMPARE(m_parts->windows.actions.value(3), u"keys ^v ["_s + address + u"]"_s);
        QCOMPARE(m_parts->windows.actions.size(), 5);
        QCOMPARE(m_clipboard.text(), address);
    }

    void webOptionsOpensTheBrowserOptions() {
        // The answer has to be in place before the trigger, which returns only once the modal
        // dialog has closed.
        ModalAnswer answer([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), u"Form15"_s);
            control<QLineEdit>(dialog, "Text2")->setText(u"Other Browser"_s);
            control<QPushButton>(dialog, "Command2")->click();
        });
        m_window->menuAction(u"WebOptions"_s)->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(m_fixture->state.BrowserString, u"Other Browser"_s);
        // Just the changed setting is written; the untouched browser options leave no keys behind.
        QCOMPARE(m_fixture->storedKeys(), QStringList{u"Web Info/BrowserString=Other Browser"_s});
    }

  private:
    std::unique_ptr<SettingsFixture> m_fixture;
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    RecordingRunner m_runner;
    WindowId m_browser = 0;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindowTestParts> m_parts;
};

QTEST_MAIN(TestForm1Web)
#include "test_main_window_web.moc"
