#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

class MessageModel;
struct AppState;

// AdvancedRemailerOptionsDialog, "Advanced Remailer Options": the latent time, replacement subject
// and cutmarks of the options checked in the Remailers menu. OK sets LatentTime, ReplacementSubject
// and Cutmarks; Cancel sets LatentTime to "zip", which tells the chain builder to stop.
class AdvancedRemailerOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    AdvancedRemailerOptionsDialog(AppState& state, const MessageModel& message,
                                  QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void Command5_Click();  // OK

    AppState& m_state;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
};

}  // namespace nimbrel
