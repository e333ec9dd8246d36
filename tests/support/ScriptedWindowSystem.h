#pragma once

#include "platform/Clipboard.h"
#include "platform/WindowSystem.h"

#include <QStringList>

namespace nimbrel {

// A desktop for tests: the windows the test put there, or a failure when error is set. It
// records what it is asked to do, as "focus 2", "raise 2" and "keys ^v"; with a clipboard
// attached, each "keys" entry also notes what the clipboard held: "keys ^v [To text]".
class ScriptedWindowSystem : public WindowSystem {
  public:
    QList<TopLevelWindow> windows;
    QString error;  // makes every operation fail with this description
    QStringList actions;
    const Clipboard* clipboard = nullptr;

    // Adds a window with the next free id and returns that id.
    WindowId addWindow(const QString& title);

    TopLevelWindowList topLevelWindows() override;
    void focusWindow(WindowId id) override;
    void raiseWindow(WindowId id) override;
    // Malformed notation fails as the real window system's does.
    void sendKeys(const QString& keys) override;

  private:
    void failIfAsked() const;
};

}  // namespace nimbrel
