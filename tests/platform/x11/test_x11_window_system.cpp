/*
 * Checks X11WindowSystem against a private Xvfb server, once bare and once with a window manager,
 * and also with no display to connect to. Small xmessage clients supply the windows, and as they
 * are separate processes the test polls until their titles are listed. Queries report failure in
 * what they return, while actions throw a RuntimeFailure.
 */
#include "platform/FailureReport.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/XvfbServer.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace nimbrel;

namespace {

// Leaves out the list's error: a failed query gives whatever windows it holds, so a caller that
// cares must check ok() itself.
QStringList titles(WindowSystem& windows) {
    QStringList result;
    for (const TopLevelWindow& window : windows.topLevelWindows().windows) {
        result.append(window.title);
    }
    return result;
}

// A small X client with a known title; it stays until the server stops.
void openWindow(XvfbServer& server, const QString& title) {
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    QVERIFY2(!xmessage.isEmpty(), "xmessage is not installed");
    // Only starts the client. Its window appears some time later, so callers have to wait for the
    // title.
    server.startClient(xmessage, {QStringLiteral("-title"), title, QStringLiteral("hello")});
}

}  // namespace

class TestX11WindowSystem : public QObject {
    Q_OBJECT
  private slots:
    void listsAndFindsWindowsByTitle_data();
    void listsAndFindsWindowsByTitle();
    void failsWithoutADisplay();
    void refusesWhatItCannotDo_data();
    void refusesWhatItCannotDo();
};

// Both rows go through the same checks, so the result may not depend on whether a window manager
// runs.
void TestX11WindowSystem::listsAndFindsWindowsByTitle_data() {
    QTest::addColumn<bool>("withWindowManager");
    QTest::newRow("bare server") << false;
    QTest::newRow("window manager") << true;
}

void TestX11WindowSystem::listsAndFindsWindowsByTitle() {
    QFETCH(bool, withWindowManager);
    XvfbServer server(withWindowManager);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    // The process number sets the title apart from those of other runs.
    const QString first =
        QStringLiteral("Nimbrel window %1").arg(QCoreApplication::applicationPid());
    // Begins with the whole of the first title, so a search that accepted a matching start could
    // pick the wrong window.
    const QString second = first + QStringLiteral(" two");
    openWindow(server, first);
    openWindow(server, second);

    X11WindowSystem windows(server.displayName());
    QTRY_VERIFY_WITH_TIMEOUT(titles(windows).contains(first) && titles(windows).contains(second),
                             15000);
    const TopLevelWindowList list = windows.topLevelWindows();
    QVERIFY(list.ok());

    const std::optional<WindowId> found = windows.findWindow(first);
    QVERIFY(found.has_value());
    bool listed = false;
    // The number from findWindow must belong to an entry in the list with that very title, so that
    // the two ways of looking agree.
    for (const TopLevelWindow& window : list.windows) {
        listed = listed || (window.id == *found && window.title == first);
    }
    QVERIFY(listed);
    QVERIFY(windows.findWindow(second) != found);
    // Titles match whole and case-sensitively.
    QVERIFY(!windows.findWindow(first.chopped(1)).has_value());
    QVERIFY(!windows.findWindow(first.toUpper()).has_value());
    // Both titles start with this word, yet neither is equal to it.
    QVERIFY(!windows.findWindow(QStringLiteral("Nimbrel")).has_value());
}

void TestX11WindowSystem::failsWithoutADisplay() {
    // Has to come before the object is made without a display name. It holds for the rest of the
    // process, which does not disturb the other tests, as they name their server's display.
    qunsetenv("DISPLAY");
    X11WindowSystem windows;
    const TopLevelWindowList list = windows.topLevelWindows();
    QVERIFY(!list.ok());
    QVERIFY(list.error.contains(QStringLiteral("display")));
    QVERIFY(list.windows.isEmpty());
    // A search gives no reason for its failure: without a display the result is the same as for a
    // title that is not there.
    QVERIFY(!windows.findWindow(QStringLiteral("anything")).has_value());
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.focusWindow(1));
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.raiseWindow(1));
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.sendKeys(QStringLiteral("^v")));
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.activateWindow(QStringLiteral("anything")));
}

void TestX11WindowSystem::refusesWhatItCannotDo_data() {
    QTest::addColumn<bool>("withWindowManager");
    QTest::newRow("bare server") << false;
    QTest::newRow("window manager") << true;
}

// A window that does not exist is never reported active, nor is a title no window has; keys in
// malformed notation are not sent at all.
void TestX11WindowSystem::refusesWhatItCannotDo() {
    QFETCH(bool, withWindowManager);
    XvfbServer server(withWindowManager);
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    X11WindowSystem windows(server.displayName());
    // Shows that the display can be reached, so the failures below come from the requests
    // themselves.
    QVERIFY(windows.topLevelWindows().ok());

    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.focusWindow(0x7ffffff0));
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.activateWindow(QStringLiteral("No such")));
    // TABB is no key name, so the whole text is refused instead of being typed letter by letter.
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, windows.sendKeys(QStringLiteral("{TABB}")));
    // Raising a vanished window is harmless, and well-formed keys go out.
    windows.raiseWindow(0x7ffffff0);
    // An exception here would fail the test, so returning normally is the check.
    windows.sendKeys(QStringLiteral("{ESC}"));
}

// The test program opens no Qt windows of its own, so it needs no display to start; only the
// window system object connects to one.
QTEST_GUILESS_MAIN(TestX11WindowSystem)
#include "test_x11_window_system.moc"
