#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

// PauseDialog, "OS/2 Pause": holds the program after a PGP run until the user confirms that the DOS
// box has finished. Resume only hides the window; the same window is shown after every run.
// It has no Cancel: Escape and the window's close button leave it open.
// Controls (object name: role): Label1 explanation, Command1 Resume.
class PauseDialog : public DialogBase {
    Q_OBJECT
  public:
    explicit PauseDialog(QWidget* parent = nullptr);

    // Shows the window modally; returns when Resume was pressed.
    void ShowOs2Pause();
};

}  // namespace nimbrel
