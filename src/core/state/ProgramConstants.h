#pragma once

#include <QString>

namespace nimbrel {

// Fixed names and addresses of the services the program talks to.

inline QString ProgramVersionTitle() {
    return QStringLiteral("Nimbrel 2.5b");
}
// The X-Mailer line's program name.
inline QString MailerName() {
    return QStringLiteral("<Nimbrel v.2.5b>");
}

// The nym server and its alias service.
inline QString NymServerHost() {
    return QStringLiteral("nym.example.net");
}
inline QString NymAliasAddress() {
    return QStringLiteral("alias@nym.example.net");
}

// The display name of the X-Anon remailer server.
inline QString XAnonServerName() {
    return QStringLiteral("anon.example.org");
}

// Where "Send feedback" addresses its template.
inline QString FeedbackAddress() {
    return QStringLiteral("feedback@nimbrel.example.org");
}

}  // namespace nimbrel
