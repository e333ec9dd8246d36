/*
 * Turns a title into a focused window: a single listing is searched, and the window found gets the
 * focus before its id is returned.
 */
#include "platform/WindowSystem.h"

#include "platform/FailureReport.h"

namespace nimbrel {

namespace {

std::optional<WindowId> exactOrContaining(const QList<TopLevelWindow>& windows,
                                          const QString& title) {
    // contains() is true for an empty string, so without this the first window would be taken.
    if (title.isEmpty()) {
        return std::nullopt;
    }
    // A full pass for equality comes first: with "Inbox - Mail" listed before "Inbox", "Inbox"
    // picks the second.
    for (const TopLevelWindow& window : windows) {
        if (window.title == title) {
            return window.id;
        }
    }
    for (const TopLevelWindow& window : windows) {
        if (window.title.contains(title)) {
            return window.id;
        }
    }
    return std::nullopt;
}

}  // namespace

WindowId WindowSystem::activateWindow(const QString& title) {
    const TopLevelWindowList list = topLevelWindows();
    if (!list.ok()) {
        throw RuntimeFailure(list.error);
    }
    if (const std::optional<WindowId> window = exactOrContaining(list.windows, title)) {
        focusWindow(*window);
        return *window;
    }
    // The description a program gets when it asks to activate a title no window has.
    throw RuntimeFailure(QStringLiteral("Invalid procedure call or argument"));
}

}  // namespace nimbrel
