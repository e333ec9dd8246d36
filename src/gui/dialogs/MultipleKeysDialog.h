#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

class MessageModel;
class Prompts;
struct AppState;

// MultipleKeysDialog, "Encrypt with Multiple Keys": a blank-separated list of user IDs, typed or
// picked with the key chooser. OK hands the list (with the own user ID when "Encrypt to self" is
// checked) back in SelectedKeyIds, for PGP only (the To: field keeps its address); Cancel gives
// "null".
// Controls (object name: role): Label1 explanation, Text1 user IDs, Command3 List (opens the key
// chooser), Command1 OK, Command2 Cancel.
class MultipleKeysDialog : public DialogBase {
    Q_OBJECT
  public:
    MultipleKeysDialog(AppState& state, const MessageModel& message, Prompts& prompts,
                       QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void onListClicked();
    void onOkClicked();

    AppState& m_state;
    const MessageModel& m_message;
    Prompts& m_prompts;
    QLineEdit* m_userIds;
};

}  // namespace nimbrel
