#pragma once

#include <QString>

namespace nimbrel {

// The reply the SMTP dialogue expects now. Kept between dialogues; None before the first.
enum class SmtpState { None = 0, Helo = 1, MailFrom = 2, RcptTo = 3, Data = 4, MessageEnd = 5 };

// Whether a server line's code (its first three characters) is an accepted reply in that
// state. The greeting's 220 is accepted for HELO and MAIL FROM because HELO goes out without
// waiting for it. In a state that expects nothing every line is accepted.
bool replyAccepted(SmtpState state, const QString& line);

// False for the continuation lines of a multi-line reply ("250-..."), true for the line that
// ends a reply.
bool isFinalReplyLine(const QString& line);

}  // namespace nimbrel
