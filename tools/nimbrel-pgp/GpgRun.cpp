#include "tools/nimbrel-pgp/GpgRun.h"

#include <QProcess>
#include <algorithm>

#include "tools/nimbrel-pgp/PgpFailure.h"

namespace nimbrel {

namespace {

const QByteArray StatusPrefix = QByteArrayLiteral("[GNUPG:] ");
const QByteArray MessagePrefix = QByteArrayLiteral("gpg: ");

QStringList passphraseArguments(bool batchMode) {
    const QString file = qEnvironmentVariable("NIMBREL_PGP_PASSPHRASE_FILE");
    if (!file.isEmpty()) {
        return {QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                QStringLiteral("--passphrase-file"), file};
    }
    if (batchMode) {
        return {QStringLiteral("--pinentry-mode"), QStringLiteral("loopback")};
    }
    return {};
}

void splitMessages(const QByteArray& errorOutput, GpgRunResult& result) {
    for (QByteArray line : errorOutput.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith(StatusPrefix)) {
            result.status.append(QString::fromUtf8(line.mid(StatusPrefix.size())));
        } else if (!line.isEmpty()) {
            const QByteArray text =
                line.startsWith(MessagePrefix) ? line.mid(MessagePrefix.size()) : line;
            result.diagnostics.append(QString::fromUtf8(text));
        }
    }
}

}  // namespace

QStringList GpgRunResult::statusArguments(const QString& keyword) const {
    QStringList found;
    for (const QString& line : status) {
        if (line == keyword) {
            found.append(QString());
        } else if (line.startsWith(keyword + QLatin1Char(' '))) {
            found.append(line.mid(keyword.size() + 1));
        }
    }
    return found;
}

GpgRunResult runGpg(const QStringList& arguments, const QByteArray& input, bool batchMode) {
    // As with PGP 2.x, a conventional pass phrase is asked for each time, and no key server is
    // ever asked.
    const QStringList shared{QStringLiteral("--batch"),
                             QStringLiteral("--no-tty"),
                             QStringLiteral("--status-fd"),
                             QStringLiteral("2"),
                             QStringLiteral("--disable-dirmngr"),
                             QStringLiteral("--no-symkey-cache"),
                             QStringLiteral("--yes")};
    QProcess gpg;
    gpg.start(QStringLiteral("gpg"), shared + passphraseArguments(batchMode) + arguments);
    if (!gpg.waitForStarted(-1)) {
        throw PgpFailure(QStringLiteral("GnuPG (gpg) cannot be started."));
    }
    gpg.write(input);
    gpg.closeWriteChannel();
    gpg.waitForFinished(-1);
    GpgRunResult result;
    result.output = gpg.readAllStandardOutput();
    splitMessages(gpg.readAllStandardError(), result);
    result.succeeded = gpg.exitStatus() == QProcess::NormalExit && gpg.exitCode() == 0;
    return result;
}

QString failureReason(const GpgRunResult& result) {
    const bool noPassphrase =
        !result.statusArguments(QStringLiteral("MISSING_PASSPHRASE")).isEmpty() ||
        std::any_of(result.diagnostics.cbegin(), result.diagnostics.cend(), [](const QString& m) {
            return m.contains(QLatin1String("No passphrase given")) ||
                   m.contains(QLatin1String("Operation cancelled")) ||
                   m.contains(QLatin1String("batchmode - can't get input"));
        });
    if (noPassphrase) {
        return QStringLiteral("no pass phrase was given.");
    }
    return result.diagnostics.isEmpty() ? QStringLiteral("GnuPG failed.")
                                        : result.diagnostics.last();
}

}  // namespace nimbrel
