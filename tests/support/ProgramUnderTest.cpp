/*
 * Prepares and launches the built program for tests that drive it from outside, through its
 * window. The settings bytes and the environment are only returned: the caller stores the first
 * where the program will look and passes the second to the start. Starting then chains two waits,
 * one for the process and one for its main window, and hands back the window id.
 */
#include "tests/support/ProgramUnderTest.h"

#include "tests/support/ToolRun.h"

namespace nimbrel {

// Both anchors and the escaped dot matter: a dialog whose title merely contains this text does not
// match.
const QString MainWindowPattern = QStringLiteral("^Nimbrel 2\\.5b$");

QString startProgramUnderTest(QProcess& program, const QProcessEnvironment& environment,
                              const QString& home, QString* error) {
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("NIMBREL_EXE"),
                  {QStringLiteral("--home"), home, QStringLiteral("--no-splash")});
    // These ten seconds cover the process start alone; activateWindowNamed then applies its own
    // limit of 30 seconds.
    if (!program.waitForStarted(10000)) {
        *error = program.errorString();
        return QString();
    }
    return activateWindowNamed(environment, MainWindowPattern, error);
}

// QString::number writes a decimal point whatever the locale, so a delay of 0.5 gives
// "ServerDelay=0.5".
QByteArray sendingSettingsFile(const SendingSettings& settings) {
    const QString text =
        QStringLiteral("[PGP Info]\r\nPGPPath=") + settings.pgpDirectory +
        QStringLiteral("\r\nViaCrypt=false\r\nKeyID=") + settings.ownUserId +
        QStringLiteral("\r\nPGPTempFile=") + settings.tempFileBase +
        QStringLiteral(
            "\r\nPGPClose=true\r\n[Mailer Info]\r\nEmailer=Compose: (no subject)\r\n"
            "Header1=To:\r\nHeader2=Subject:\r\nHeader3=CC:\r\nHeader4=BCC:\r\n"
            "[Options]\r\nServerName=127.0.0.1\r\nServerDelay=") +
        QString::number(settings.serverDelaySeconds) + QStringLiteral("\r\nEmailAddress=") +
        settings.emailAddress + QStringLiteral("\r\nRealName=") + settings.realName +
        QStringLiteral("\r\n");
    return text.toUtf8();
}

QProcessEnvironment sendingProgramEnvironment(const QProcessEnvironment& base,
                                              const QString& gnupgHome, quint16 smtpPort) {
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("GNUPGHOME"), gnupgHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Read from the test's own environment, so base need not carry it.
    environment.insert(QStringLiteral("NIMBREL_PGP"), qEnvironmentVariable("NIMBREL_PGP"));
    environment.insert(QStringLiteral("NIMBREL_PGP_BATCH"), QStringLiteral("1"));
    environment.insert(QStringLiteral("NIMBREL_SMTP_PORT"), QString::number(smtpPort));
    for (const char* name : {"COMSPEC", "PGPPATH", "NIMBREL_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

}  // namespace nimbrel
