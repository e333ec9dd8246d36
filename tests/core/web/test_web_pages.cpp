#include "core/settings/SettingsKeys.h"
#include "core/web/WebPages.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/ProgramPaths.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RecordingDesktopLauncher.h"
#include "tests/support/ScriptedWindowSystem.h"
#include "tests/support/SettingsFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The Web1 array in memory: element 1 exists from the start with its design caption.
class MemoryWebMenu : public WebMenuItems {
  public:
    // captions and visible run in parallel, one entry per menu element, and must stay the same
    // length. Callers count elements from 1, so element 1 is entry 0.
    QStringList captions{QStringLiteral("Web1")};
    QList<bool> visible{true};

    int webItemCount() const override { return int(captions.size()); }
    // An index outside the list reads as an empty caption, whereas the two setters index directly
    // and need an element that already exists.
    QString webItemCaption(int index) const override { return captions.value(index - 1); }
    void setWebItemCaption(int index, const QString& caption) override {
        captions[index - 1] = caption;
    }
    void setWebItemVisible(int index, bool shown) override { visible[index - 1] = shown; }
    // Growing both lists together keeps the next setWebItemVisible within range.
    void addWebItem(const QString& caption) override {
        captions.append(caption);
        visible.append(true);
    }
};

// Records the browsers it was asked to start, or fails as told.
class RecordingStarter : public BrowserStarter {
  public:
    struct Start {
        QString commandLine;
        int windowStyle;
    };
    QList<Start> starts;
    enum class Outcome { Started, NotFound, Fails } outcome = Outcome::Started;

    // The start is recorded before any exception, so a failed attempt still counts in starts. For
    // "/usr/bin/browser --new" the NotFound outcome names "/usr/bin/browser", the first part of
    // the split line; an empty command line gives an empty name through value(0).
    void startBrowser(const QString& commandLine, int windowStyle) override {
        starts.append({commandLine, windowStyle});
        if (outcome == Outcome::NotFound) {
            throw BrowserNotFound(splitCommandLine(commandLine).value(0));
        }
        if (outcome == Outcome::Fails) {
            throw RuntimeFailure(QStringLiteral("Permission denied"));
        }
    }
};

const QString NotRunning = QStringLiteral(
    "Your Web browser doesn't appear to be running.  Click OK to run the browser, then select "
    "the menu item again after the browser has loaded.");
const QString CouldNotActivate = QStringLiteral(
    "Couldn't activate or load the Web browser.  Make sure the settings in the Web Options "
    "dialog are correct.");

// The lines are chosen to be awkward: a separator that has no address, "GnuPG" in the captions of
// two lines, and an address that contains commas itself, so that only the first comma of a line
// may divide it.
const QByteArray SampleList =
    "&GnuPG,https://gnupg.org/\r\n"
    "-\r\n"
    "GnuPG &manual,https://www.gnupg.org/documentation/manuals/gnupg/\r\n"
    "Search,https://example.org/find?q=a,b,c\r\n";

// Web pages over a throwaway program directory with a browser configured.
struct WebFixture {
    SettingsFixture settings;
    MemoryWebMenu menu;
    MemoryClipboard clipboard;
    ScriptedWindowSystem windows;
    RecordingStarter starter;
    RecordingDesktopLauncher desktop;
    // Members are built in the order of their declaration, and this one is initialised from those
    // above, so it has to stay last.
    WebPages pages{{settings.state, menu, settings.prompts, clipboard, windows, starter, desktop}};

    // A null array leaves the directory without a page list, while an empty but non-null one
    // writes an empty file. QByteArray() and QByteArray("") therefore set up different cases.
    explicit WebFixture(const QByteArray& urls = SampleList) {
        windows.clipboard = &clipboard;
        if (!urls.isNull()) {
            settings.writeDataFile(WebPageListFileName, urls);
        }
        AppState& state = settings.state;
        state.BrowserPath = QStringLiteral("/usr/bin/browser --new");
        state.BrowserString = QStringLiteral("Browser - [");
        state.UrlStart = QStringLiteral("^l");
        state.UrlEnd = QStringLiteral("~");
    }
};

}  // namespace

class TestWebPages : public QObject {
    Q_OBJECT
  private slots:
    void loadBuildsTheItemsInFileOrder_data();
    void loadBuildsTheItemsInFileOrder();
    void loadWithoutTheFileFails();
    void shippedListOpensEachPageByItsCaption();
    void choosingAnItemSendsItsAddress_data();
    void choosingAnItemSendsItsAddress();
    void choosingWithoutTheFileIsReported();
    void runningBrowserGetsTheAddress_data();
    void runningBrowserGetsTheAddress();
    void noBrowserWindowStartsTheBrowser_data();
    void noBrowserWindowStartsTheBrowser();
    void failuresEndWithAMessage_data();
    void failuresEndWithAMessage();
    void systemStarterRunsTheBrowserProgram();
    void unsetBrowserOpensWithTheDesktop_data();
    void unsetBrowserOpensWithTheDesktop();
};

void TestWebPages::loadBuildsTheItemsInFileOrder_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("firstVisible");

    const QStringList sample{QStringLiteral("&GnuPG"), QStringLiteral("-"),
                             QStringLiteral("GnuPG &manual"), QStringLiteral("Search")};
    QTest::newRow("pages and a separator") << SampleList << sample << true;
    // Turning CRLF into LF leaves a single "\n" at the end, which chopped(1) removes. The captions
    // must come out the same as for the CRLF file.
    QTest::newRow("LF lines, last without end")
        << QByteArray(SampleList).replace("\r\n", "\n").chopped(1) << sample << true;
    // Of the five lines, "just text", the empty one and "--" have no comma and are not the
    // separator "-", so they are dropped. ",nameless" has a comma with nothing before it and gives
    // an empty caption, which takes element 1. "One" becomes element 2.
    QTest::newRow("lines without a comma make no item")
        << QByteArray("just text\r\n\r\n,nameless\r\n--\r\nOne,http://one.example/\r\n")
        << QStringList{QString(), QStringLiteral("One")} << true;
    QTest::newRow("one page") << QByteArray("Only,http://only.example/")
                              << QStringList{QStringLiteral("Only")} << true;
    // Element 1 stays, hidden: there is no page to offer.
    QTest::newRow("empty file") << QByteArray("") << QStringList{QStringLiteral("Web1")} << false;
}

void TestWebPages::loadBuildsTheItemsInFileOrder() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, captions);
    QFETCH(bool, firstVisible);
    WebFixture fixture(content);

    fixture.pages.LoadWebMenu();

    // Comparing the whole list also shows that the first caption replaces "Web1" instead of being
    // added after it.
    QCOMPARE(fixture.menu.captions, captions);
    QCOMPARE(fixture.menu.visible.first(), firstVisible);
    QCOMPARE(fixture.settings.prompts.records.size(), 0);
}

void TestWebPages::loadWithoutTheFileFails() {
    // The null array keeps the fixture from writing a list. LoadWebMenu is expected to throw here,
    // not to show a message, and to leave the menu as it was.
    WebFixture fixture{QByteArray()};
    try {
        fixture.pages.LoadWebMenu();
        QFAIL("LoadWebMenu read a file that is not there");
    } catch (const RuntimeFailure& failure) {
        QCOMPARE(failure.description(), QStringLiteral("File not found"));
    }
    QCOMPARE(fixture.menu.captions, QStringList{QStringLiteral("Web1")});
}

// Every entry of the file that ships with the program opens its own address: no caption is
// part of an earlier line, which would open that line's page instead.
void TestWebPages::shippedListOpensEachPageByItsCaption() {
    // The list is read from the source tree, so NIMBREL_SOURCE_DIR must be set in the environment
    // of the test run.
    const QStringList lines =
        ReadWebPageList(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data"_s);
    const QStringList captions = WebMenuCaptions(lines);
    QVERIFY(captions.size() >= 5);
    int pages = 0;
    for (const QString& line : lines) {
        if (line == QLatin1String("-")) {
            continue;
        }
        const QString caption = line.section(QLatin1Char(','), 0, 0);
        const QString address = line.section(QLatin1Char(','), 1);
        QVERIFY2(address.startsWith(QLatin1String("https://")), qPrintable(line));
        QCOMPARE(WebPageAddress(lines, caption), address);
        ++pages;
    }
    // Each line that is not a separator must have produced one caption. With separators taken out,
    // fewer captions than pages would mean that a line was dropped.
    QCOMPARE(int(captions.size()) - int(captions.count(QStringLiteral("-"))), pages);
}

namespace {

// What the window system is asked for when the address reaches the browser window browser, with
// exact the window raised (0: none), and the clipboard holding before until the paste.
QStringList browserActions(WindowId browser, WindowId exact, const QString& before,
                           const QString& address, const QString& urlStart = u"^l"_s,
                           const QString& urlEnd = u"~"_s) {
    QStringList actions{QStringLiteral("focus %1").arg(browser)};
    if (exact != 0) {
        actions.append(QStringLiteral("raise %1").arg(exact));
    }
    // The clipboard still holds the earlier text while the first two key strings are sent, and
    // holds the address from the paste on. An address copied too early or too late would change
    // the text in brackets.
    actions << u"keys % x ["_s + before + u"]"_s
            << u"keys "_s + urlStart + u" ["_s + before + u"]"_s
            << u"keys ^v ["_s + address + u"]"_s
            << u"keys "_s + urlEnd + u" ["_s + address + u"]"_s;
    return actions;
}

}  // namespace

void TestWebPages::choosingAnItemSendsItsAddress_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("caption");  // "" keeps the caption the menu was loaded with
    QTest::addColumn<QString>("address");  // "" when nothing is sent

    QTest::newRow("first item") << 1 << QString() << u"https://gnupg.org/"_s;
    QTest::newRow("address with commas is passed whole")
        << 4 << QString() << u"https://example.org/find?q=a,b,c"_s;
    QTest::newRow("caption found inside an earlier line")
        << 3 << u"GnuPG"_s << u"https://gnupg.org/"_s;
    QTest::newRow("no line carries the caption") << 3 << u"Elsewhere"_s << QString();
    // Item 2 is the "-" line. Choosing it must send nothing and show no message, just like a
    // caption that no line carries.
    QTest::newRow("separator") << 2 << QString() << QString();
}

void TestWebPages::choosingAnItemSendsItsAddress() {
    QFETCH(int, item);
    QFETCH(QString, caption);
    QFETCH(QString, address);
    WebFixture fixture;
    const WindowId browser = fixture.windows.addWindow(u"Browser - [Home]"_s);
    fixture.pages.LoadWebMenu();
    // The caption is changed after loading, so the lookup has to use what the menu shows now and
    // not what was read from the file.
    if (!caption.isEmpty()) {
        fixture.menu.setWebItemCaption(item, caption);
    }

    fixture.pages.openWebItem(item);

    // With no address, both the action list and the clipboard must stay empty. Otherwise the exact
    // window is 0, because "Browser - [Home]" only contains the search text.
    QCOMPARE(fixture.windows.actions,
             address.isEmpty() ? QStringList() : browserActions(browser, 0, QString(), address));
    QCOMPARE(fixture.clipboard.text(), address);
    QCOMPARE(fixture.settings.prompts.records.size(), 0);
    QCOMPARE(fixture.starter.starts.size(), 0);
}

void TestWebPages::choosingWithoutTheFileIsReported() {
    WebFixture fixture;
    fixture.windows.addWindow(u"Browser - [Home]"_s);
    fixture.pages.LoadWebMenu();
    // The file is removed between loading and choosing, which shows that openWebItem reads the
    // list again. Unlike LoadWebMenu, it reports the missing file in a message and does not throw.
    QVERIFY(QFile::remove(joinPath(fixture.settings.state.ProgramDirectory, WebPageListFileName)));

    fixture.pages.openWebItem(1);

    QCOMPARE(fixture.settings.prompts.messageTexts(),
             QStringList{u"File not found error in the Web routine.  Couldn't load URLS.TXT.  Is "
                         u"it in the same directory as Nimbrel?"_s});
    QCOMPARE(fixture.windows.actions, QStringList());
}

void TestWebPages::runningBrowserGetsTheAddress_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("browser");  // 1-based window number
    QTest::addColumn<int>("exact");    // the window titled exactly as the search text, 0: none

    QTest::newRow("first of two browser windows")
        << QStringList{u"Nimbrel 2.5b"_s, u"Browser - [Home]"_s, u"Browser - [News]"_s} << 2 << 0;
    // The search text may stand anywhere in the title, not just at its start.
    QTest::newRow("search text inside the title")
        << QStringList{u"Old Browser - [Home] (2)"_s} << 1 << 0;
    // Two windows play a part here: window 2 is the first whose title contains "Browser - [" and
    // gets the focus, and window 3, whose title equals it, is raised.
    QTest::newRow("window titled exactly as the search text is raised")
        << QStringList{u""_s, u"Browser - [Home]"_s, u"Browser - ["_s} << 2 << 3;
}

void TestWebPages::runningBrowserGetsTheAddress() {
    QFETCH(QStringList, titles);
    QFETCH(int, browser);
    QFETCH(int, exact);
    WebFixture fixture;
    for (const QString& title : titles) {
        fixture.windows.addWindow(title);
    }
    // Values that differ from the fixture's defaults show that the key strings come from the
    // settings.
    fixture.settings.state.UrlStart = u"%d"_s;
    fixture.settings.state.UrlEnd = u"{TAB}~"_s;
    // Text already on the clipboard makes the moment of replacement visible in the recorded
    // actions. It is not put back afterwards: the address remains.
    fixture.clipboard.setText(u"earlier text"_s);
    const QString address = u"https://example.org/a,b"_s;

    fixture.pages.LaunchBrowser(address);

    QCOMPARE(fixture.windows.actions,
             browserActions(WindowId(browser), WindowId(exact), u"earlier text"_s, address, u"%d"_s,
                            u"{TAB}~"_s));
    QCOMPARE(fixture.clipboard.text(), address);
    QCOMPARE(fixture.settings.prompts.records.size(), 0);
    QCOMPARE(fixture.starter.starts.size(), 0);
}

void TestWebPages::noBrowserWindowStartsTheBrowser_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("search");

    QTest::newRow("no windows") << QStringList() << u"Browser - ["_s;
    // "browser - [Home]" differs from the search text only in its first letter, so it would match
    // if case were ignored.
    QTest::newRow("titles differ in case")
        << QStringList{u"browser - [Home]"_s, u"Nimbrel 2.5b"_s} << u"Browser - ["_s;
    // An empty search text would pick whatever window comes first.
    QTest::newRow("empty search text") << QStringList{u"Terminal"_s} << QString();
}

void TestWebPages::noBrowserWindowStartsTheBrowser() {
    QFETCH(QStringList, titles);
    QFETCH(QString, search);
    WebFixture fixture;
    for (const QString& title : titles) {
        fixture.windows.addWindow(title);
    }
    fixture.settings.state.BrowserString = search;

    fixture.pages.LaunchBrowser(u"https://example.org/"_s);

    // The count is checked first because first() needs a list that is not empty.
    QCOMPARE(fixture.settings.prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = fixture.settings.prompts.records.first();
    QCOMPARE(box.text, NotRunning);
    QCOMPARE(box.title, u"Nimbrel"_s);
    QCOMPARE(box.icon, PromptIcon::Exclamation);
    QCOMPARE(fixture.starter.starts.size(), 1);
    QCOMPARE(fixture.starter.starts.first().commandLine, u"/usr/bin/browser --new"_s);
    QCOMPARE(fixture.starter.starts.first().windowStyle, 2);
    // The address waits until the user chooses the page again.
    QCOMPARE(fixture.windows.actions, QStringList());
    QCOMPARE(fixture.clipboard.text(), QString());
}

void TestWebPages::failuresEndWithAMessage_data() {
    QTest::addColumn<QString>("windowError");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("messages");

    const auto started = int(RecordingStarter::Outcome::Started);
    // The window system fails before it can be known whether a browser is running, so the message
    // about starting one must not appear.
    QTest::newRow("no window system")
        << u"Cannot open the X display"_s << started << QStringList{CouldNotActivate};
    // The user is first told that the browser will be started, and the second message follows when
    // that fails. It names the program without "--new", as BrowserNotFound carries only the first
    // part of the command line.
    QTest::newRow("browser program missing")
        << QString() << int(RecordingStarter::Outcome::NotFound)
        << QStringList{NotRunning,
                       u"The Web browser /usr/bin/browser doesn't exist.  Enter the "
                       u"full path of your Web browser in the Web Options dialog."_s};
    QTest::newRow("browser cannot start") << QString() << int(RecordingStarter::Outcome::Fails)
                                          << QStringList{NotRunning, CouldNotActivate};
}

void TestWebPages::failuresEndWithAMessage() {
    QFETCH(QString, windowError);
    QFETCH(int, outcome);
    QFETCH(QStringList, messages);
    WebFixture fixture;
    fixture.windows.error = windowError;
    fixture.starter.outcome = RecordingStarter::Outcome(outcome);

    fixture.pages.LaunchBrowser(u"https://example.org/"_s);

    QCOMPARE(fixture.settings.prompts.messageTexts(), messages);
    // Whichever way it fails, the last message has the Stop icon, while the notice that no browser
    // is running has the Exclamation icon.
    QCOMPARE(fixture.settings.prompts.records.last().icon, PromptIcon::Stop);
    QCOMPARE(fixture.windows.actions, QStringList());
}

// A real program, started from a command line with quoted arguments; a missing one is named.
void TestWebPages::systemStarterRunsTheBrowserProgram() {
    QTemporaryDir directory;
    // The spaces in the name test the quoting: split at them, the command line would create files
    // with other names and the marker would never appear.
    const QString marker = directory.filePath(u"started by browser"_s);
    SystemBrowserStarter starter;
    starter.startBrowser(u"/usr/bin/touch \""_s + marker + u"\""_s, MinimisedWindowStyle);
    // The program runs in a process of its own and may finish after startBrowser has returned, so
    // the file is waited for.
    QTRY_VERIFY(QFile::exists(marker));

    const QString notThere = directory.filePath(u"no-such-browser"_s);
    // Each pair holds a command line and the program name the exception must carry: a full path
    // without its arguments, a bare name to be looked up in PATH, a folder, and an empty line,
    // which gives an empty name.
    const QList<std::pair<QString, QString>> missing = {
        {notThere + u" --new"_s, notThere},
        {u"no-such-browser-in-path https://example.org/"_s, u"no-such-browser-in-path"_s},
        {directory.path(), directory.path()},  // a folder is no program
        {QString(), QString()},
    };
    for (const auto& [commandLine, program] : missing) {
        try {
            starter.startBrowser(commandLine, MinimisedWindowStyle);
            QFAIL(qPrintable(u"started "_s + commandLine));
        } catch (const BrowserNotFound& failure) {
            QCOMPARE(failure.program(), program);
        }
    }
}

void TestWebPages::unsetBrowserOpensWithTheDesktop_data() {
    QTest::addColumn<QString>("browserPath");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("messages");
    const QString address = u"https://example.org/find?q=a,b"_s;
    const QString failed = u"xdg-open failed (a required tool could not be found): no method"_s;
    // The placeholder path and an empty path both count as no browser being set and must lead to
    // the same launch.
    QTest::newRow("placeholder") << QString::fromLatin1(PlaceholderBrowserPath) << QString()
                                 << QStringList();
    QTest::newRow("empty") << QString() << QString() << QStringList();
    // The launcher's own failure text is placed inside the message, after the address, so the user
    // sees both what was to be opened and why it failed.
    QTest::newRow("desktop fails")
        << QString() << failed
        << QStringList{u"Couldn't open "_s + address +
                       u" with xdg-open, the desktop's Web "_s
                       u"browser: "_s +
                       failed +
                       u".  Enter the full path of your Web browser in the Web Options dialog."_s};
}

// While no browser is set, no window is looked for or typed into and the clipboard is left
// alone: the desktop's browser gets the address.
void TestWebPages::unsetBrowserOpensWithTheDesktop() {
    QFETCH(QString, browserPath);
    QFETCH(QString, failure);
    QFETCH(QStringList, messages);
    WebFixture fixture;
    // This title would match the fixture's search text, so the empty action list below shows that
    // the window was passed over and not merely absent.
    fixture.windows.addWindow(u"Browser - [Home]"_s);
    fixture.settings.state.BrowserPath = browserPath;
    fixture.desktop.failure = failure;
    const QString address = u"https://example.org/find?q=a,b"_s;

    fixture.pages.LaunchBrowser(address);

    QCOMPARE(fixture.desktop.launches.size(), 1);
    QCOMPARE(fixture.desktop.launches.first().program, u"xdg-open"_s);
    // The address goes to xdg-open as one argument, with its comma and question mark unchanged.
    QCOMPARE(fixture.desktop.launches.first().arguments, QStringList{address});
    QCOMPARE(fixture.windows.actions, QStringList());
    QCOMPARE(fixture.clipboard.text(), QString());
    QCOMPARE(fixture.starter.starts.size(), 0);
    QCOMPARE(fixture.settings.prompts.messageTexts(), messages);
}

QTEST_GUILESS_MAIN(TestWebPages)
#include "test_web_pages.moc"
