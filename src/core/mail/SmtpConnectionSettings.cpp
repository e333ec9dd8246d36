/*
 * Turns the security, login and certificate authority settings in AppState into one checked value,
 * or into a MailProblem whose text can be shown to the user. The checks run in a fixed order and
 * the first failure ends them, since the login and certificate checks both depend on the security
 * mode chosen first. The same unit builds the key for a login's stored password.
 */
#include "core/mail/SmtpConnectionSettings.h"

#include "core/state/AppState.h"

#include <QFile>

namespace nimbrel {

std::variant<SmtpConnectionSettings, MailProblem> ReadSmtpConnectionSettings(
    const AppState& state) {
    SmtpConnectionSettings settings;
    // Case and outer blanks don't matter, so " StartTLS " selects StartTls. An empty word counts
    // as "none" and keeps the default None.
    const QString word = state.ServerSecurity.trimmed().toLower();
    if (word == QLatin1String("starttls")) {
        settings.security = ServerSecurity::StartTls;
    } else if (word == QLatin1String("tls")) {
        settings.security = ServerSecurity::Tls;
    } else if (!word.isEmpty() && word != QLatin1String("none")) {
        return MailProblem{QLatin1String("The mail server's security setting \"") +
                               state.ServerSecurity +
                               QLatin1String("\" is none of none, starttls and tls.  Choose one "
                                             "in the Options.  Mail not sent."),
                           QStringLiteral("Mail not sent")};
    }
    settings.user = state.ServerUser.trimmed();
    // Needs settings.security already decided. A user name of blanks only is trimmed to empty and
    // counts as no login, so it passes even without encryption.
    if (!settings.user.isEmpty() && settings.security == ServerSecurity::None) {
        return MailProblem{QStringLiteral("Nimbrel logs in to a mail server only over an "
                                          "encrypted connection, so that the password cannot be "
                                          "read on the way.  Choose STARTTLS or TLS in the "
                                          "Options.  Mail not sent."),
                           QStringLiteral("Mail not sent")};
    }
    settings.caFile = state.ServerCaFile.trimmed();
    // Without encryption the file is not opened: caFile keeps its name, caCertificates stays
    // empty, and a bad path does not stop the mail.
    if (!settings.caFile.isEmpty() && settings.security != ServerSecurity::None) {
        QFile file(settings.caFile);
        QString reason;
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            settings.caCertificates = QSslCertificate::fromDevice(&file, QSsl::Pem);
            // Set even when certificates were read, because it is used only if the list turns out
            // empty.
            reason = QStringLiteral("no PEM certificate in it");
        }
        if (settings.caCertificates.isEmpty()) {
            return MailProblem{QLatin1String("The mail server's certificate authority file \"") +
                                   settings.caFile + QLatin1String("\" cannot be used: ") + reason +
                                   QLatin1String(".  Choose another in the Options.  Mail not "
                                                 "sent."),
                               QStringLiteral("Mail not sent")};
        }
    }
    return settings;
}

QString SmtpPasswordKey(const QString& user, const QString& server) {
    return QLatin1String("smtp/") + user + QLatin1Char('@') + server;
}

}  // namespace nimbrel
