/*
 * Brings an address to the user's Web browser. LaunchBrowser chooses the way: with no browser set
 * the desktop's opener gets the address, otherwise sendToBrowser pastes it into a running
 * browser's window or, finding none, starts the program. Failures travel up as RuntimeFailure and
 * end as message boxes, in LaunchBrowser for the browser and in openWithDesktop for the opener.
 * SystemBrowserStarter resolves and starts the program, and BrowserNotFound carries its name up to
 * the message.
 */
#include "core/web/WebPages.h"

#include "core/settings/SettingsKeys.h"
#include "core/state/AppState.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/DesktopLauncher.h"
#include "platform/Prompts.h"
#include "platform/WindowSystem.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace nimbrel {

namespace {

// Alt+Space opens the window menu, whose x maximises the window.
const QString MaximiseKeys = QStringLiteral("% x");
const QString PasteKeys = QStringLiteral("^v");
const QString DesktopOpener = QStringLiteral("xdg-open");

}  // namespace

BrowserNotFound::BrowserNotFound(QString program)
    : RuntimeFailure(QStringLiteral("File not found")), m_program(std::move(program)) {}

void SystemBrowserStarter::startBrowser(const QString& commandLine, int windowStyle) {
    // The window style is the platform's to honour; a program started here opens its own
    // windows as it likes.
    Q_UNUSED(windowStyle);
    QStringList arguments = splitCommandLine(commandLine);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    // A name with a slash is taken as a path and must be an existing file; any other is searched
    // for in PATH.
    const QString found = program.contains(QLatin1Char('/'))
                              ? (QFileInfo(program).isFile() ? program : QString())
                              : QStandardPaths::findExecutable(program);
    if (program.isEmpty() || found.isEmpty()) {
        throw BrowserNotFound(program);
    }
    // The detached program runs on by itself, so this only tells whether it started, not how it
    // ends.
    if (!QProcess::startDetached(found, arguments)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
}

void WebPages::LaunchBrowser(const QString& address) {
    const QString& browser = m_services.state.BrowserPath;
    if (browser.isEmpty() || browser == QLatin1String(PlaceholderBrowserPath)) {
        openWithDesktop(address);
        return;
    }
    Prompts& prompts = m_services.prompts;
    // BrowserNotFound is itself a RuntimeFailure, so its handler has to stand first; behind the
    // general one it would never be reached and the program's name would be lost from the message.
    try {
        sendToBrowser(address);
    } catch (const BrowserNotFound& failure) {
        prompts.messageBox(QStringLiteral("The Web browser ") + failure.program() +
                               QStringLiteral(" doesn't exist.  Enter the full path of your Web "
                                              "browser in the Web Options dialog."),
                           programTitle(), PromptIcon::Stop, PromptButtons::Ok);
    } catch (const RuntimeFailure&) {
        prompts.messageBox(QStringLiteral("Couldn't activate or load the Web browser.  Make sure "
                                          "the settings in the Web Options dialog are correct."),
                           programTitle(), PromptIcon::Stop, PromptButtons::Ok);
    }
}

void WebPages::openWithDesktop(const QString& address) {
    try {
        // The address is passed as an argument of its own, not joined into a command line that
        // would be split again.
        m_services.desktop.launch(DesktopOpener, {address});
    } catch (const RuntimeFailure& failure) {
        m_services.prompts.messageBox(
            QStringLiteral("Couldn't open ") + address + QStringLiteral(" with ") + DesktopOpener +
                QStringLiteral(", the desktop's Web browser: ") + failure.description() +
                QStringLiteral(".  Enter the full path of your Web browser in the Web Options "
                               "dialog."),
            programTitle(), PromptIcon::Stop, PromptButtons::Ok);
    }
}

void WebPages::sendToBrowser(const QString& address) {
    AppState& state = m_services.state;
    WindowSystem& windows = m_services.windows;
    const TopLevelWindowList list = windows.topLevelWindows();
    // Without a window list it is unknown whether the browser runs, so nothing is started;
    // LaunchBrowser shows its general message.
    if (!list.ok()) {
        throw RuntimeFailure(list.error);
    }
    // An empty search text would match every window and type the address into whichever
    // program comes first; it matches none, so the browser is started instead.
    if (!state.BrowserString.isEmpty()) {
        // The first window in list order whose title contains BrowserString gets the address, and
        // the return below keeps it from going to a second one. The comparison is case-sensitive:
        // "Web" matches "News - Web" but not "news - web".
        for (const TopLevelWindow& window : list.windows) {
            if (window.title.isEmpty() || !window.title.contains(state.BrowserString)) {
                continue;
            }
            // Focus comes before any keys, which would otherwise go to the window the user was in.
            windows.focusWindow(window.id);
            if (const std::optional<WindowId> exact = windows.findWindow(state.BrowserString)) {
                windows.raiseWindow(*exact);
            }
            windows.sendKeys(MaximiseKeys);
            // UrlStart has to go out before the paste and UrlEnd after it, since they are the keys
            // that surround the address.
            windows.sendKeys(state.UrlStart);
            // The address travels by clipboard because the key notation gives characters such as
            // "%" a meaning of their own, which an address with "%20" would run into. What the
            // user had on the clipboard is replaced.
            m_services.clipboard.clear();
            m_services.clipboard.setText(address);
            windows.sendKeys(PasteKeys);
            windows.sendKeys(state.UrlEnd);
            return;
        }
    }
    m_services.prompts.messageBox(
        QStringLiteral("Your Web browser doesn't appear to be running.  Click OK to run the "
                       "browser, then select the menu item again after the browser has loaded."),
        programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
    // Only the program's command line is passed, not the address, which is why the message asks
    // the user to choose the item again. A failure here is reported by LaunchBrowser.
    m_services.starter.startBrowser(state.BrowserPath, MinimisedWindowStyle);
}

}  // namespace nimbrel
