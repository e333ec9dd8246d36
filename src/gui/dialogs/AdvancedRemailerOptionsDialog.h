#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

class MessageModel;
struct AppState;

// AdvancedRemailerOptionsDialog, "Advanced Remailer Options": the latent time, replacement subject
// and cutmarks of the options checked in the Remailers menu. OK sets those of the checked options
// (a greyed box's "Option not selected" is never a value); Cancel, Escape or closing the window
// change nothing and the dialog's result tells the chain builder to stop. A latent time that
// remailers do not read keeps the dialog open, with the reason under its box.
// Controls (object name: role): Label1 latent time caption, Text1 latent time, Label4 its
// explanation, LatentTimeRefusal why the latent time was refused, Label2 subject caption, Text2
// replacement subject, Label5 its explanation, Label3 cutmarks caption, Text3 cutmarks, Label6
// their explanation, Command5 OK, Command4 Cancel.
class AdvancedRemailerOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    AdvancedRemailerOptionsDialog(AppState& state, const MessageModel& message,
                                  QWidget* parent = nullptr);

  private:
    void onOkClicked();

    AppState& m_state;
    QLineEdit* m_latentTime;
    QLineEdit* m_subject;
    QLineEdit* m_cutmarks;
    QLabel* m_latentRefusal;
};

}  // namespace nimbrel
