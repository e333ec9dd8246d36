#pragma once

#include <QString>

namespace nimbrel {

class MessageModel;
class Prompts;

// Send and Transfer hand on the message as it stands. With a remailer or "chain" chosen but no
// remailer block at the top of the body, that would deliver it straight to the recipient under
// the user's own address: the opposite of what choosing a remailer asks for. So they ask first.

// True when the body opens with a remailer's command block: a "::" line (with or without its
// blank) or a destination header, after any empty lines. Remailers read only the top.
bool StartsWithRemailerBlock(const QString& body);

// True when the selector names a remailer or "chain" and the body holds no remailer block.
bool IsUnwrappedForChosenRoute(const MessageModel& message);

enum class UnwrappedAnswer { Wrap, AsItIs, Cancel };

// The question, with "Wrap and send" as the default and Escape as Cancel.
UnwrappedAnswer AskAboutUnwrappedMessage(Prompts& prompts, const QString& to, const QString& from);

}  // namespace nimbrel
