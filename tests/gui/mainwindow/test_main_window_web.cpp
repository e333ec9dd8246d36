// The main window's Web menu: built from URLS.TXT into the Web1 array, its items open their
// pages, and "Options..." opens the Web browser options.

#include "core/web/WebPages.h"
#include "gui/dialogs/BrowserOptionsDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/WebMenu.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedWindowSystem.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Fails the test if the browser would be started: these tests always have one running.
class NoBrowserStart : public BrowserStarter {
  public:
    void startBrowser(const QString& commandLine, int) override {
        QFAIL(qPrintable(u"the browser was started: "_s + commandLine));
    }
};

}  // namespace

class TestForm1Web : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_fixture = std::make_unique<SettingsFixture>();
        m_fixture->writeDataFile(u"URLS.TXT"_s,
                                 "&GnuPG,https://gnupg.org/\r\n-\r\n"
                                 "&Search,https://example.org/?q=a,b\r\n");
        AppState& state = m_fixture->state;
        state.BrowserPath = u"/usr/bin/browser"_s;
        state.BrowserString = u"Browser - ["_s;
        state.UrlStart = u"^l"_s;
        state.UrlEnd = u"~"_s;
        m_dialogs = std::make_unique<ScriptedEngineDialogs>(state);
        m_window = std::make_unique<MainWindow>(
            MainWindowServices{state, m_fixture->prompts, m_clipboard, m_help, *m_dialogs});
        m_menu = std::make_unique<WebMenu>(*m_window);
        m_clipboard.clear();
        m_windows = ScriptedWindowSystem();
        m_windows.clipboard = &m_clipboard;
        m_browser = m_windows.addWindow(u"Browser - [Home]"_s);
        m_pages = std::make_unique<WebPages>(WebPages::Services{state, *m_menu, m_fixture->prompts,
                                                                m_clipboard, m_windows, m_starter});
        MainWindowParts parts;
        parts.settings = &m_fixture->settings;
        parts.web = m_pages.get();
        m_window->attachParts(parts);
    }

    void cleanup() {
        m_pages.reset();
        m_menu.reset();
        m_window.reset();
        m_fixture.reset();
    }

    void loadedMenuFollowsTheFile() {
        m_pages->LoadWebMenu();

        QCOMPARE(m_window->webItemCount(), 3);
        QStringList shown;
        for (QAction* item : m_window->menuAction(u"WebMenu"_s)->menu()->actions()) {
            shown.append(item->isSeparator() ? u"-"_s : item->text());
        }
        QCOMPARE(shown, (QStringList{u"&Options..."_s, u"&GnuPG"_s, u"-"_s, u"&Search"_s}));
        QCOMPARE(m_window->webItem(1), m_window->menuAction(u"Web1"_s));
        QVERIFY(m_window->webItem(1)->isVisible());
    }

    void emptyFileHidesTheDesignItem() {
        m_fixture->writeDataFile(u"URLS.TXT"_s, "");
        m_pages->LoadWebMenu();
        QCOMPARE(m_window->webItemCount(), 1);
        QVERIFY(!m_window->webItem(1)->isVisible());
    }

    // The design item Web1 and the items added after it reach the page launcher alike.
    void choosingAnItemTypesItsAddress_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("address");
        QTest::newRow("design item") << 1 << u"https://gnupg.org/"_s;
        QTest::newRow("added item") << 3 << u"https://example.org/?q=a,b"_s;
    }

    void choosingAnItemTypesItsAddress() {
        QFETCH(int, item);
        QFETCH(QString, address);
        m_pages->LoadWebMenu();

        m_window->webItem(item)->trigger();

        QCOMPARE(m_windows.actions.value(0), QStringLiteral("focus %1").arg(m_browser));
        QCOMPARE(m_windows.actions.value(3), u"keys ^v ["_s + address + u"]"_s);
        QCOMPARE(m_windows.actions.size(), 5);
        QCOMPARE(m_clipboard.text(), address);
    }

    void webOptionsOpensTheBrowserOptions() {
        ModalAnswer answer([](QDialog& dialog) {
            QCOMPARE(dialog.objectName(), u"Form15"_s);
            control<QLineEdit>(dialog, "Text2")->setText(u"Other Browser"_s);
            control<QPushButton>(dialog, "Command2")->click();
        });
        m_window->menuAction(u"WebOptions"_s)->trigger();

        QVERIFY(answer.answered());
        QCOMPARE(m_fixture->state.BrowserString, u"Other Browser"_s);
        QCOMPARE(m_fixture->storedKeys(), QStringList{u"Web Info/BrowserString=Other Browser"_s});
    }

  private:
    std::unique_ptr<SettingsFixture> m_fixture;
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    ScriptedWindowSystem m_windows;
    NoBrowserStart m_starter;
    WindowId m_browser = 0;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WebMenu> m_menu;
    std::unique_ptr<WebPages> m_pages;
};

QTEST_MAIN(TestForm1Web)
#include "test_main_window_web.moc"
