#include "tests/support/ScriptedWindowSystem.h"

WindowId ScriptedWindowSystem::addWindow(const QString& title) {
    const WindowId id = WindowId(windows.size()) + 1;
    windows.append({id, title});
    return id;
}

TopLevelWindowList ScriptedWindowSystem::topLevelWindows() {
    if (!error.isEmpty()) {
        return {{}, error};
    }
    return {windows, {}};
}
