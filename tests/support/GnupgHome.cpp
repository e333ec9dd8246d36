/*
 * Gives a test its own key ring by running the gpg program with GNUPGHOME set to a temporary
 * folder. Each operation goes through one runner, which sets that environment and turns the
 * outcome into one exit code. Making a key takes up to three runs: generate, list to learn the
 * fingerprint, and add an encryption subkey.
 */
#include "tests/support/GnupgHome.h"

#include <QProcess>

namespace nimbrel {

GnupgHome::GnupgHome() : m_dir(QStringLiteral("/tmp/nmgpg-XXXXXX")) {}

GnupgHome::~GnupgHome() {
    // This runs before the folder member is destroyed, so gpgconf can still find the agent's home.
    QProcess kill;
    kill.setProcessEnvironment(environment());
    kill.start(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
    kill.waitForFinished();
}

QProcessEnvironment GnupgHome::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNUPGHOME"), path());
    return environment;
}

int GnupgHome::gpg(const QStringList& arguments, QByteArray* output) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("gpg"), QStringList{QStringLiteral("--batch")} + arguments);
    // Not starting and running over two minutes both give -1, and *output is then left untouched.
    if (!process.waitForFinished(120000)) {
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString GnupgHome::makeKey(const QString& userId, const QString& algorithm) const {
    // An empty pass phrase in loopback mode keeps gpg from opening a pinentry window.
    const QStringList noPassphrase{QStringLiteral("--passphrase"), QString(),
                                   QStringLiteral("--pinentry-mode"), QStringLiteral("loopback")};
    // "future-default" makes both keys in one run; another algorithm makes a signing key here and
    // its subkey below.
    const bool separateSubkey = algorithm != QLatin1String("future-default");
    const QString usage = separateSubkey ? QStringLiteral("sign") : QStringLiteral("default");
    if (gpg(noPassphrase + QStringList{QStringLiteral("--quick-gen-key"), userId, algorithm, usage,
                                       QStringLiteral("never")}) != 0) {
        return QString();
    }
    QByteArray listing;
    gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys"),
         QStringLiteral("=") + userId},
        &listing);
    QString fingerprint;
    // The primary key's fingerprint comes before those of subkeys, so the first "fpr" record is
    // taken; the value is the tenth field, index 9.
    for (const QByteArray& line : listing.split('\n')) {
        if (line.startsWith("fpr:")) {
            fingerprint = QString::fromLatin1(line.split(':').value(9));
            break;
        }
    }
    if (separateSubkey && !fingerprint.isEmpty() &&
        gpg(noPassphrase + QStringList{QStringLiteral("--quick-add-key"), fingerprint, algorithm,
                                       QStringLiteral("encr"), QStringLiteral("never")}) != 0) {
        return QString();
    }
    return fingerprint;
}

bool GnupgHome::addUserId(const QString& fingerprint, const QString& userId) const {
    return gpg({QStringLiteral("--passphrase"), QString(), QStringLiteral("--pinentry-mode"),
                QStringLiteral("loopback"), QStringLiteral("--quick-add-uid"), fingerprint,
                userId}) == 0;
}

}  // namespace nimbrel
