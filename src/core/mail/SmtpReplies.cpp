#include "core/mail/SmtpReplies.h"

#include <initializer_list>

namespace nimbrel {

bool replyAccepted(SmtpState state, const QString& line) {
    const QString code = line.left(3);
    const auto oneOf = [&code](std::initializer_list<const char*> codes) {
        for (const char* accepted : codes) {
            if (code == QLatin1String(accepted)) {
                return true;
            }
        }
        return false;
    };
    switch (state) {
        case SmtpState::Helo:
        case SmtpState::MailFrom:
            return oneOf({"250", "220"});
        case SmtpState::RcptTo:
            return oneOf({"250", "251"});
        case SmtpState::Data:
            return oneOf({"354"});
        case SmtpState::MessageEnd:
            return oneOf({"250"});
        case SmtpState::None:
            break;
    }
    return true;
}

bool isFinalReplyLine(const QString& line) {
    return line.size() < 4 || line.at(3) != QLatin1Char('-');
}

}  // namespace nimbrel
