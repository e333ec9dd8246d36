// Nimbrel: private and anonymous e-mail through remailers, PGP and SMTP.
//
//   nimbrel [--home DIR] [--no-splash] [--screenshot PATH] [--quit-when-shown]
//
// --home DIR (or NIMBREL_HOME) keeps the settings and data files in DIR. --screenshot saves a
// picture of the main window once it is ready, prints where, and quits; --quit-when-shown quits
// as soon as the window is ready, and --no-splash skips the splash window (both for
// measurements and tests). NIMBREL_SMTP_PORT points the SMTP client at another port than 25
// (a testing aid: the settings have no port).
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <optional>

#include "core/commands/MenuSettings.h"
#include "core/commands/ProgramHome.h"
#include "core/commands/Startup.h"
#include "core/mail/MailHandOver.h"
#include "core/mail/SmtpClient.h"
#include "core/nym/NymAccount.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/RemailerKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/web/WebPages.h"
#include "gui/dialogs/GuiEngineDialogs.h"
#include "gui/dialogs/PgpCommandLineWindow.h"
#include "gui/dialogs/PgpConsoleWindow.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/StartupWindows.h"
#include "gui/mainwindow/WebMenu.h"
#include "gui/nym/NymWizard.h"
#include "gui/qt/ProgramIcon.h"
#include "gui/qt/QtClipboard.h"
#include "gui/qt/QtHelpViewer.h"
#include "gui/qt/QtPrompts.h"
#include "platform/BundledPgp.h"
#include "platform/ConsoleChildProcessRunner.h"
#include "platform/DesktopLauncher.h"
#include "platform/DesktopSession.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"
#include "platform/SecretStore.h"
#include "platform/x11/X11WindowGone.h"
#include "platform/x11/X11WindowSystem.h"

using namespace nimbrel;

namespace {

// Start-up with its splash window is over by then, and the window has been drawn.
constexpr std::chrono::milliseconds ScreenshotDelay{3000};

QString optionValue(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Copies the shipped data files the program directory lacks; a failure is reported and the
// start goes on, so that the load step can say which file is missing.
void seedProgramDirectory(const ProgramPaths& paths, Prompts& prompts) {
    const QString shipped = FindShippedData(ShippedDataCandidates(
        QCoreApplication::applicationDirPath(), QStringLiteral(NIMBREL_SOURCE_DATA_DIR)));
    try {
        paths.ensureExists();
        SeedProgramDirectory(paths.programDirectory(), shipped);
    } catch (const RuntimeFailure& failure) {
        prompts.messageBox(failure.description() + QStringLiteral(": ") + paths.programDirectory(),
                           programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
    }
}

// The PGP launchers copied into the program directory start the front end that belongs to this
// program (installed beside it, or in its build), unless the user names another one.
void exportBundledPgpProgram() {
    if (!qEnvironmentVariableIsEmpty("NIMBREL_PGP")) {
        return;
    }
    const QString program = bundledPgpProgram(QCoreApplication::applicationDirPath());
    if (!program.isEmpty()) {
        qputenv("NIMBREL_PGP", QFile::encodeName(program));
    }
}

// The main window once it is shown; before that (a first run waits in its dialogs) the screen.
int takeScreenshot(QWidget& window, const QString& path) {
    const QPixmap picture =
        window.isVisible() ? window.grab() : QGuiApplication::primaryScreen()->grabWindow(0);
    const bool saved = picture.save(path);
    QTextStream(saved ? stdout : stderr)
        << (saved ? QStringLiteral("Screenshot: ") : QStringLiteral("Could not save ")) << path
        << Qt::endl;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nimbrel.Nimbrel"));
    exportBundledPgpProgram();
    const QStringList arguments = QCoreApplication::arguments();
    const ProgramPaths paths = ProgramPaths::fromArguments(arguments);

    QtPrompts prompts;
    seedProgramDirectory(paths, prompts);

    AppState state;
    state.ProgramDirectory = paths.programDirectory();
    state.Session = DesktopSession::fromEnvironment(QProcessEnvironment::systemEnvironment());
    state.SettingsFilePath = paths.settingsFile(state.SettingsFileName);
    if (const int port = qEnvironmentVariableIntValue("NIMBREL_SMTP_PORT"); port > 0) {
        state.SmtpPort = port;
    }

    SettingsStore settings(state, prompts);
    QtClipboard clipboard;
    QtHelpViewer help;
    GuiEngineDialogs engineDialogs(state, prompts);
    MainWindow mainWindow({state, prompts, clipboard, help, engineDialogs});
    engineDialogs.attachWindow(mainWindow, mainWindow);
    prompts.setParent(&mainWindow);

    // Every PGP run shows in the console, in the place of PGP's own terminal window.
    PgpConsoleWindow pgpConsole;
    ConsoleChildProcessRunner children(pgpConsole);
    PgpDriver pgp(state, mainWindow, engineDialogs, prompts, clipboard, children);
    X11WindowSystem windows;
    MenuSettings menuSettings(state, mainWindow, settings, prompts);
    SmtpClient smtp(state, mainWindow, prompts);
    KeychainSecretStore secrets;
    smtp.setSecretStore(&secrets);
    NymAccount nymAccount(
        {state, mainWindow, settings, prompts, engineDialogs, children, pgp, pgp});
    NymWizard nymWizard(mainWindow, nymAccount);
    // The message the wizard set aside comes back once its request has been sent.
    QObject::connect(&smtp, &SmtpClient::mailSent, &nymAccount, &NymAccount::MessageSent);
    PgpCommandLineWindow pgpCommandLine(state, pgp, children, engineDialogs, prompts, &mainWindow);
    WebMenu webMenu(mainWindow);
    SystemBrowserStarter browserStarter;
    SystemDesktopLauncher desktopLauncher;
    WebPages webPages(
        {state, webMenu, prompts, clipboard, windows, browserStarter, desktopLauncher});
    MailHandOver mailHandOver({state, mainWindow, clipboard, windows, prompts, desktopLauncher});
    RemailerKeys remailerKeys(state, children, pgp);
    mainWindow.attachParts({.settings = settings,
                            .menuSettings = menuSettings,
                            .pgp = pgp,
                            .encryptor = pgp,
                            .windows = windows,
                            .smtp = smtp,
                            .nymWizard = nymWizard,
                            .pgpCommandLine = pgpCommandLine,
                            .web = webPages,
                            .mailHandOver = mailHandOver,
                            .remailerKeys = remailerKeys});
    MainWindowPlacement placement(mainWindow);
    const bool noSplash = arguments.contains(QStringLiteral("--no-splash"));
    StartupWindows startupWindows(
        {state, settings, prompts, mainWindow, windows, help, children, &mainWindow, !noSplash});
    Startup startup({state, mainWindow, placement, settings, menuSettings, pgp, smtp, prompts,
                     startupWindows, &webPages},
                    noSplash ? 0.0 : Startup::DefaultSplashSeconds);

    // The screenshot is taken on a timer started now, so that it also comes when a first run
    // keeps start-up waiting in its dialogs; start-up is then abandoned and the program ends
    // without going on.
    std::optional<int> screenshotResult;
    bool startupRunning = true;
    if (const QString shot = optionValue(arguments, QStringLiteral("--screenshot"));
        !shot.isEmpty()) {
        QTimer::singleShot(ScreenshotDelay, &mainWindow, [&, shot] {
            screenshotResult = takeScreenshot(mainWindow, shot);
            if (startupRunning) {
                startup.Abandon();
            } else {
                QCoreApplication::exit(*screenshotResult);
            }
        });
    }
    startup.Run();
    startupRunning = false;
    if (screenshotResult) {
        return *screenshotResult;
    }
    if (startup.abandoned()) {
        return 0;
    }
    new PlacementSaver(mainWindow, placement, menuSettings);
    // Closing the window ends the program even while a command waits (for the mail server, for
    // PGP): every wait ends, the commands under them clean up and unwind, and no dialog they
    // would still open is shown.
    const auto endWithTheWindow = [] {
        endProgram();
        QCoreApplication::exit(0);
    };
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, endWithTheWindow);
    mainWindow.show();
    // A window destroyed from outside (a killed X client, a crashed compositor) is never
    // closed; the program ends all the same. A window Qt made anew under the old one's place
    // has another id.
    const quintptr mainWindowId = mainWindow.winId();
    X11WindowGone windowGone([&mainWindow, mainWindowId, endWithTheWindow](quintptr window) {
        if (window == mainWindowId && mainWindow.winId() == mainWindowId) {
            endWithTheWindow();
        }
    });
    if (arguments.contains(QStringLiteral("--quit-when-shown"))) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return QApplication::exec();
}
