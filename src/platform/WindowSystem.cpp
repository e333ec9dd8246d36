#include "platform/WindowSystem.h"

#include "platform/FailureReport.h"

namespace nimbrel {

void WindowSystem::activateWindow(const QString& title) {
    const TopLevelWindowList list = topLevelWindows();
    if (!list.ok()) {
        throw RuntimeFailure(list.error);
    }
    for (const TopLevelWindow& window : list.windows) {
        if (window.title == title) {
            focusWindow(window.id);
            return;
        }
    }
    // The description a program gets when it asks to activate a title no window has.
    throw RuntimeFailure(QStringLiteral("Invalid procedure call or argument"));
}

}  // namespace nimbrel
