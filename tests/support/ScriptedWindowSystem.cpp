/*
 * Serves window-system calls from public fields that a test sets and reads directly. A set error
 * reaches the caller in two ways: topLevelWindows() returns it beside an empty list, while the
 * three actions throw it before recording anything, so a failed call leaves no entry in actions.
 */
#include "tests/support/ScriptedWindowSystem.h"

#include "platform/FailureReport.h"
#include "platform/Keystrokes.h"

namespace nimbrel {

WindowId ScriptedWindowSystem::addWindow(const QString& title) {
    // The id is the list size plus one, so the third window gets 3. Taking entries out of windows
    // could make a later id repeat.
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

void ScriptedWindowSystem::focusWindow(WindowId id) {
    failIfAsked();
    actions.append(QStringLiteral("focus %1").arg(id));
}

void ScriptedWindowSystem::raiseWindow(WindowId id) {
    failIfAsked();
    actions.append(QStringLiteral("raise %1").arg(id));
}

void ScriptedWindowSystem::sendKeys(const QString& keys) {
    failIfAsked();
    const KeystrokeParse parse = parseKeystrokes(keys);
    if (!parse.ok()) {
        throw RuntimeFailure(parse.error);
    }
    QString action = QStringLiteral("keys ") + keys;
    if (clipboard != nullptr) {
        action += QStringLiteral(" [") + clipboard->text() + QLatin1Char(']');
    }
    actions.append(action);
}

void ScriptedWindowSystem::failIfAsked() const {
    if (!error.isEmpty()) {
        throw RuntimeFailure(error);
    }
}

}  // namespace nimbrel
