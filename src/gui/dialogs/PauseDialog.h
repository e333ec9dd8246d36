#pragma once

#include "gui/dialogs/DialogBase.h"

// Form13, "OS/2 Pause": holds the program after a PGP run until the user confirms that the DOS
// box has finished. Resume only hides the window; the same window is shown after every run.
// It has no Cancel: Escape and the window's close button leave it open.
class Form13 : public OptionsDialog {
    Q_OBJECT
  public:
    explicit Form13(QWidget* parent = nullptr);

    // Shows the window modally; returns when Resume was pressed.
    void ShowOs2Pause();
};
