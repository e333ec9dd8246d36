#pragma once

#include "gui/dialogs/DialogBase.h"

class QPlainTextEdit;

namespace nimbrel {

// EyesOnlyWindow, "For Your Eyes Only": shows a decrypted message that its sender marked for the
// reader's eyes only. The text can be read and scrolled, but not selected, copied, dragged,
// saved or printed; closing the window clears it from the window's memory.
// Controls (object name: role): Label1 explanation, Text1 the message, Command1 Close.
class EyesOnlyWindow : public DialogBase {
    Q_OBJECT
  public:
    EyesOnlyWindow(const QString& plaintext, QWidget* parent = nullptr);
    ~EyesOnlyWindow() override;

    void done(int result) override;

  private:
    void wipe();

    QPlainTextEdit* m_text;
};

}  // namespace nimbrel
