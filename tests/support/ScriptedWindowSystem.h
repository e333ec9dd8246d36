#pragma once

#include "platform/WindowSystem.h"

// A desktop for tests: the windows the test put there, or a failure when error is set.
class ScriptedWindowSystem : public WindowSystem {
  public:
    QList<TopLevelWindow> windows;
    QString error;

    // Adds a window with the next free id and returns that id.
    WindowId addWindow(const QString& title);

    TopLevelWindowList topLevelWindows() override;
};
