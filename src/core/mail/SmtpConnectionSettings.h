#pragma once

#include "core/mail/OutgoingMail.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <variant>

namespace nimbrel {

struct AppState;

// How the connection to the mail server is protected: "none" (plain, the standard port-25
// dialogue), "starttls" (plain first, then encrypted before anything else is said), "tls"
// (encrypted from the first byte, as on port 465).
enum class ServerSecurity { None, StartTls, Tls };

struct SmtpConnectionSettings {
    ServerSecurity security = ServerSecurity::None;
    QString user;  // empty: no login
    // Trusted besides the system's authorities: those of ServerCAFile, on an encrypted
    // connection. caFile names the file they came from ("" for none).
    QString caFile;
    QList<QSslCertificate> caCertificates;
};

// The connection settings, checked before connecting: an unknown security word, or a login
// over a connection that would carry the password in the clear, is refused, and so is a
// certificate authority file that holds no PEM certificate.
std::variant<SmtpConnectionSettings, MailProblem> ReadSmtpConnectionSettings(const AppState& state);

// The key under which the secret store keeps the password of that login.
QString SmtpPasswordKey(const QString& user, const QString& server);

}  // namespace nimbrel
