#pragma once

#include "gui/dialogs/DialogBase.h"

class QListWidget;
class QListWidgetItem;

namespace nimbrel {

class MessageModel;
struct AppState;

// ChainEditorDialog, "Remailer Chain": the user clicks remailers of the selector in the order of
// the chain. OK sets ChainCount and Chain; Cancel sets ChainCount to 0 and leaves Chain as it was.
class ChainEditorDialog : public DialogBase {
    Q_OBJECT
  public:
    ChainEditorDialog(AppState& state, const MessageModel& message, QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void List1_Click(QListWidgetItem* entry);  // append to the chain
    void Command4_Click();                     // Remove
    void Command1_Click();                     // OK
    QListWidget* listBox(const char* name);

    AppState& m_state;
    QListWidget* List1;
    QListWidget* List2;
};

}  // namespace nimbrel
