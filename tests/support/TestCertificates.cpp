/*
 * Drives the openssl command through three steps: a self-signed authority, a server key with its
 * signing request, and the certificate the authority signs from that request. The steps pass their
 * results on as files with bare names, so they share one working directory and must run in this
 * order. The first failing step ends the work with its message.
 */
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace nimbrel {

namespace {

QString run(const QString& directory, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(directory);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is false for a program that cannot start as well as for one still running
    // after 30 seconds; the other two tests catch a crash and a nonzero exit code.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        // Both places are filled by one arg() call, so a "%1" in openssl's own output is not taken
        // for a placeholder.
        return QStringLiteral("openssl %1 failed: %2")
            .arg(arguments.value(0),
                 QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString());
    }
    return QString();
}

}  // namespace

QString TestCertificates::make(const QString& directory, const QString& subjectAltNames) {
    const QDir dir(directory);
    // These paths are set before any file exists and stay set after a failure, so only an empty
    // return value means they can be used. The names must match those in the steps below.
    caFile = dir.filePath(QStringLiteral("ca.pem"));
    certificateFile = dir.filePath(QStringLiteral("server.pem"));
    keyFile = dir.filePath(QStringLiteral("server.key"));
    const QString extensions = dir.filePath(QStringLiteral("server.ext"));
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)) {
        return ext.errorString();
    }
    ext.write("subjectAltName=" + subjectAltNames.toUtf8() + "\n");
    // Closing writes out the buffered line, which the third step reads through -extfile.
    ext.close();
    // Elliptic-curve keys: made in milliseconds, where RSA keys take a good part of a second.
    const QStringList ecKey{
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    for (const QStringList& step : {
             QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                             QStringLiteral("-out"), QStringLiteral("ca.pem"),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Nimbrel Test CA")},
             QStringList{QStringLiteral("req")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                             QStringLiteral("-out"), QStringLiteral("server.csr"),
                             QStringLiteral("-subj"), QStringLiteral("/CN=mail server")},
             QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                         QStringLiteral("server.csr"), QStringLiteral("-CA"),
                         QStringLiteral("ca.pem"), QStringLiteral("-CAkey"),
                         QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                         QStringLiteral("-out"), QStringLiteral("server.pem"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                         QStringLiteral("server.ext")},
         }) {
        if (QString error = run(directory, step); !error.isEmpty()) {
            return error;
        }
    }
    return QString();
}

}  // namespace nimbrel
