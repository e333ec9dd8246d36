#pragma once

#include "gui/dialogs/DialogBase.h"

class QListWidget;
class QListWidgetItem;

namespace nimbrel {

class MessageModel;
struct AppState;

// ChainEditorDialog, "Remailer Chain": the user clicks remailers of the selector in the order of
// the chain (or, from the keyboard, presses Return or Space on one). OK sets ChainCount and Chain;
// Cancel sets ChainCount to 0 and leaves Chain as it was. Controls (object name: role): Label1
// explanation, Label2 date line of the remailer list, Label3 Label4 Label5 column headings (name,
// latency, up time), List1 remailers, Label6 chain heading, List2 chain, Command5 Clear All,
// Command4 Remove, Command6 Random hop (a "random" hop, chosen when the chain is built), Command1
// OK, Command2 Cancel. Both lists show whole entries; they sit side by side when the screen has
// room for that, else the chain goes under the remailers.
class ChainEditorDialog : public DialogBase {
    Q_OBJECT
  public:
    ChainEditorDialog(AppState& state, const MessageModel& message, QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;
    // Return and Space on a remailer of List1 add it, as a click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onRemailerClicked(QListWidgetItem* entry);  // appends it to the chain
    void onRemoveClicked();
    void onOkClicked();
    QListWidget* listBox(const char* name);

    AppState& m_state;
    QListWidget* m_remailerList;
    QListWidget* m_chainList;
};

}  // namespace nimbrel
