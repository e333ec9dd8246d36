#pragma once

#include <QString>

namespace nimbrel {

class EngineDialogs;
class MessageEncryptor;
class MessageModel;
class Prompts;
struct AppState;

// The main window's small commands, carried out on the message model and the shared state so
// they work the same on the window and on a message held in memory. The window dispatches its
// menu items, buttons and caption clicks here.
class MainCommands {
  public:
    MainCommands(AppState& state, MessageModel& message, Prompts& prompts);

    // RemailersCP, RemailersAnonSend, RemailersXAnon, RemailersMix: type is CypherpunkType,
    // AnonSendType, XAnonType or MixmasterType (which reads the Type II remailers of the program
    // directory). Resets the news route to "None" and shows the route that fits the type.
    void ChooseRemailerType(int type);
    // USENETNone, USENETGate, UseNetAnonSend, USENETXAnon by their NewsPostType code.
    void ChooseNewsRoute(int newsPostType);

    // PGPMultiple, PGPSelf, PGPEyes, PGPConvent: the check mark alone.
    void ToggleCheck(const QString& item);
    // The Advanced Cypherpunk options: toggle, then rebuild the remailer selector.
    void ToggleRemailerOption(const QString& item);
    void ToggleObscurity();
    void ToggleFileInput();
    void TogglePgpMinimized();
    void TogglePgpAutoClose();

    // Clearing cannot be undone, so each asks first when there is something to lose; No keeps
    // everything as it was. ClearAll is true when it cleared.
    bool ClearAll();
    void ClearMessage();

    // The nym server's password-change and message templates, at the top of the body.
    void InsertNymPasswordTemplate();
    void InsertNymMessageTemplate();
    // Encrypts the nym message to the To: field and hides the reminder.
    void EncryptNymMessage(MessageEncryptor& encryptor);
    void HideNymReminder();

    // The feedback template; the caret ends at the end of the body.
    void InsertFeedbackTemplate();

    // The To: caption's click: a recipient from the key chooser, unless it was cancelled.
    void PickRecipient(EngineDialogs& dialogs);

  private:
    void readMixmasterRemailers();
    bool confirmClearing(const QString& question);

    AppState& m_state;
    MessageModel& m_message;
    Prompts& m_prompts;
};

// The greeting line the feedback template starts with.
QString FeedbackGreeting();

}  // namespace nimbrel
