#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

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

// The windows of other programs, as the transfer options and the hand-over to a mail program
// see them. Without a window system every call fails cleanly with an error text.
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
};
