#pragma once

namespace nimbrel {

// A wizard that a menu item of the main window starts. The window knows only how to start it,
// so the wizard's windows can build on the main window without the two depending on each other.
class WizardLauncher {
  public:
    virtual ~WizardLauncher() = default;
    virtual void Start() = 0;
};

}  // namespace nimbrel
