#pragma once

#include "gui/dialogs/DialogBase.h"

class QListWidget;
class QListWidgetItem;

namespace nimbrel {

class Prompts;
struct AppState;

// KeyChooserDialog, "Select User ID": the user IDs of the public key list PUBKEYS.OUT. Opens with
// the sought key (SelectedKeyIds) in its first caption line and hands the chosen user ID back in
// SelectedKeyIds: the whole user ID on OK, the address part on a double click, "null" on Cancel.
// The first user ID starts selected and OK is enabled only while one is; an empty list says how
// to add a key. For a remailer's layer nothing starts selected and a note says how to get the
// remailer's key.
// Controls (object name: role): Label2 first caption line, Label1 second caption line,
// List1 user IDs, Label3 the note shown when the key list is empty, Label4 the note shown for a
// remailer's layer, Command1 OK, Command2 Cancel.
class KeyChooserDialog : public DialogBase {
    Q_OBJECT
  public:
    // Fills the list at once; a key list that cannot be read is reported and the list stays as
    // far as it was filled.
    KeyChooserDialog(AppState& state, Prompts& prompts, QWidget* parent = nullptr);

    // The caption lines for callers that are not missing a key; set after the list is filled.
    void setCaptionLines(const QString& firstLine, const QString& secondLine);
    void setFirstCaptionLine(const QString& firstLine);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void fillList(Prompts& prompts);
    void onOkClicked();
    void onUserIdDoubleClicked(QListWidgetItem* entry);

    AppState& m_state;
    QLabel* m_firstCaption;
    QLabel* m_secondCaption;
    QListWidget* m_userIdList;
    QLabel* m_emptyKeyList;
    QLabel* m_remailerKeyNote;
};

}  // namespace nimbrel
