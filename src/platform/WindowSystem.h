#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace nimbrel {

// Native identifier of another program's top-level window (an X11 window id).
using WindowId = quint64;

struct TopLevelWindow {
    WindowId id = 0;
    QString title;  // "" when the window has none
};

// The top-level windows of the desktop, or why they could not be listed.
struct TopLevelWindowList {
    QList<TopLevelWindow> windows;
    QString error;  // "" on success
    bool ok() const { return error.isEmpty(); }
};

// The windows of other programs, as the transfer options, the hand-over to a mail program and
// the Web pages see them. Without a window system every call fails cleanly: the list with an
// error text, the other operations with a RuntimeFailure (platform/FailureReport.h).
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Every top-level window in the window system's order, our own windows included.
    virtual TopLevelWindowList topLevelWindows() = 0;

    // The first window whose title equals title exactly (case-sensitive, whole text).
    std::optional<WindowId> findWindow(const QString& title) {
        for (const TopLevelWindow& window : topLevelWindows().windows) {
            if (window.title == title) {
                return window.id;
            }
        }
        return std::nullopt;
    }

    // Makes the window the active one with the input focus (through the window manager when
    // there is one). Throws RuntimeFailure when the window cannot be activated.
    virtual void focusWindow(WindowId id) = 0;

    // Puts the window at the top of the stacking order without moving or resizing it.
    virtual void raiseWindow(WindowId id) = 0;

    // Sends keystrokes written in the program's notation (platform/Keystrokes.h: "^v", "{TAB}",
    // "+{TAB}", "~", "%s", ...) to whichever window is active, and returns once they have been
    // processed. Our own event loop keeps running meanwhile, so another program's paste can ask
    // us for the clipboard. Throws RuntimeFailure for malformed notation or when the keys
    // cannot be sent.
    virtual void sendKeys(const QString& keys) = 0;

    // Activates the window titled title, or else the first whose title contains it: programs
    // put the document's name before their own ("[no subject] - Compose message"), so a stored
    // title is rarely the whole of the real one. An empty title names no window. Returns the
    // window activated; throws RuntimeFailure when none fits or the list cannot be read.
    WindowId activateWindow(const QString& title);
};

}  // namespace nimbrel
