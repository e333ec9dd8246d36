#pragma once

#include "gui/dialogs/DialogBase.h"

class QListWidget;

namespace nimbrel {

class MessageModel;
struct AppState;

// NewsGatewayDialog, "USENET Gateways": the mail-to-news gateways of USENET.TXT. OK appends the
// chosen one to the To: field; Cancel undoes the choice of the gateway route in the Newsgroups
// menu.
class NewsGatewayDialog : public DialogBase {
    Q_OBJECT
  public:
    NewsGatewayDialog(AppState& state, MessageModel& message, QWidget* parent = nullptr);

  protected:
    // Escape and the window's close button cancel, like Cancel.
    void reject() override;

  private:
    void Command1_Click();  // OK

    AppState& m_state;
    MessageModel& m_message;
    QListWidget* List1;
};

}  // namespace nimbrel
