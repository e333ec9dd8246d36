#pragma once

#include "core/remailers/MixmasterMessage.h"

#include <QStringList>

namespace nimbrel {

class EngineDialogs;
class MessageModel;
class Prompts;
class SmtpClient;
struct AppState;

// The Mixmaster type of the window: the packets for the remailer or chain chosen in the
// selector, made from the message in the window. The window then shows the first packet's mail
// (To: its first hop, the packet as the body), and sending sends every packet of the build,
// each in a mail of its own.
class MixmasterChain {
  public:
    MixmasterChain(AppState& state, MessageModel& message, EngineDialogs& dialogs,
                   Prompts& prompts);

    // Builds the packets for the selector's choice ("chain" opens the chain editor, whose
    // hops may be "random"); "none" leaves the message as it is. False, with the message
    // untouched, when the editor was cancelled or no packet could be made (the user is told
    // why).
    bool build();

    // The window still shows the first packet of the last build, unchanged.
    bool showsLastBuild() const;
    // What each hop of the last build sees, and the expected delay; empty before a build.
    QStringList previewLines() const;
    // Sends every packet of the last build through smtp, one mail each. False, with the
    // packets that did not go named on the status line, when one could not be sent.
    bool sendAll(SmtpClient& smtp);

    // Sends these mails, one after another, in the message's place; the message is left with
    // the last one sent. "" or what went wrong.
    static QString sendMails(MessageModel& message, SmtpClient& smtp,
                             const QList<MixPacketMail>& mails);

  private:
    AppState& m_state;
    MessageModel& m_message;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    MixRoutes m_routes;
    QList<MixPacketMail> m_mails;
    QString m_shownBody;
};

}  // namespace nimbrel
