#pragma once

#include "gui/dialogs/DialogBase.h"

class QListWidget;

namespace nimbrel {

class MessageModel;
struct AppState;

// NewsGatewayDialog, "USENET Gateways": the mail-to-news gateways of USENET.TXT, the first one
// selected on opening. OK (enabled while a gateway is selected) appends the chosen one to the
// To: field; Cancel undoes the choice of the gateway route in the Newsgroups
// menu.
// Controls (object name: role): Label1 explanation, Label2 date line of the gateway list, List1
// gateways, Command1 OK, Command2 Cancel.
class NewsGatewayDialog : public DialogBase {
    Q_OBJECT
  public:
    NewsGatewayDialog(AppState& state, MessageModel& message, QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void onOkClicked();

    AppState& m_state;
    MessageModel& m_message;
    QListWidget* m_gatewayList;
};

}  // namespace nimbrel
