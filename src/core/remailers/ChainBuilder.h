#pragma once

#include "core/remailers/BuiltRoute.h"
#include "core/remailers/MixmasterChain.h"
#include "core/state/MessageSnapshot.h"

#include <optional>

namespace nimbrel {

class MessageModel;
class EngineDialogs;
class MessageEncryptor;
class Prompts;
struct AppState;

// Wraps the message in the main window for the selected remailer or chain: command blocks at
// the top of the body, one encrypted layer per hop when "Encrypt to remailer(s)" is checked,
// and the To: field replaced by the first hop.
//
// BuildRemailerChain is false when the build stopped: a dialog was cancelled (the message is
// untouched), or a layer could not be encrypted (the message is put back as it was and the user
// is told which hop failed). Nothing is then to be sent on to the remailers.
class ChainBuilder {
  public:
    ChainBuilder(AppState& state, MessageModel& message, EngineDialogs& dialogs, Prompts& prompts,
                 MessageEncryptor& encryptor);

    bool BuildRemailerChain();

    // The route of the last build that wrapped the message for a remailer or a chain, with the
    // text of every layer it encrypted; empty before the first. A stopped build keeps the one
    // before, since the message is then as that build left it.
    const BuiltRoute& lastRoute() const { return m_route; }

    // Puts the message back as it was before the last build, as a failed layer does, and
    // forgets that build's route: the user chose not to send what it made. A message edited
    // since the build is left as it is, so that no typing is lost.
    void undoLastBuild();

    // The Mixmaster type's packets, which a build makes instead of command blocks.
    MixmasterChain& mixmaster() { return m_mixmaster; }
    const MixmasterChain& mixmaster() const { return m_mixmaster; }

  private:
    AppState& m_state;
    MessageModel& m_message;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    MessageEncryptor& m_encryptor;
    BuiltRoute m_route;
    std::optional<MessageSnapshot> m_beforeRoute;  // the message before the last build
    bool m_routeUsedPost = false;                  // that build cleared "Post to USENET"
    MixmasterChain m_mixmaster;
};

}  // namespace nimbrel
