// Nimbrel: private and anonymous e-mail through remailers, PGP and SMTP.
//
//   nimbrel [--home DIR] [--no-splash] [--screenshot PATH] [--quit-when-shown]
//
// --home DIR (or NIMBREL_HOME) keeps the settings and data files in DIR. --screenshot saves a
// picture of the main window once it is ready, prints where, and quits; --quit-when-shown quits
// as soon as the window is ready, and --no-splash skips the splash window's pause (both for
// measurements and tests). NIMBREL_SMTP_PORT points the SMTP client at another port than 25
// (a testing aid: the settings have no port).
#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include "engine/PgpDriver.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"
#include "platform/QtClipboard.h"
#include "platform/QtHelpViewer.h"
#include "platform/QtPrompts.h"
#include "platform/X11WindowSystem.h"
#include "shell/AppState.h"
#include "shell/EUPGP.h"
#include "shell/MenuSettings.h"
#include "shell/ProgramHome.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "shell/StartupEngineDialogs.h"
#include "shell/StartupWindows.h"

namespace {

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

void takeScreenshot(QWidget& window, const QString& path) {
    const bool saved = window.grab().save(path);
    QTextStream(saved ? stdout : stderr)
        << (saved ? QStringLiteral("Screenshot: ") : QStringLiteral("Could not save ")) << path
        << Qt::endl;
    QCoreApplication::exit(saved ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const ProgramPaths paths = ProgramPaths::fromArguments(arguments);

    QtPrompts prompts;
    seedProgramDirectory(paths, prompts);

    AppState state;
    state.ProgramDirectory = paths.programDirectory();
    state.SettingsFilePath = paths.settingsFile(state.SettingsFileName);
    if (const int port = qEnvironmentVariableIntValue("NIMBREL_SMTP_PORT"); port > 0) {
        state.SmtpPort = port;
    }

    SettingsStore settings(state, prompts);
    QtClipboard clipboard;
    QtHelpViewer help;
    StartupEngineDialogs engineDialogs(state);
    Form1 form1({state, prompts, clipboard, help, engineDialogs});
    prompts.setParent(&form1);

    SystemChildProcessRunner children;
    PgpDriver pgp(state, form1, engineDialogs, prompts, clipboard, children);
    X11WindowSystem windows;
    MenuSettings menuSettings(state, form1, settings);
    Form1Placement placement(form1);
    StartupWindows startupWindows({state, settings, prompts, form1, windows, help, &form1});
    const bool noSplash = arguments.contains(QStringLiteral("--no-splash"));
    Startup startup({state, form1, placement, settings, menuSettings, pgp, prompts, startupWindows},
                    noSplash ? 0.0 : Startup::DefaultSplashSeconds);
    startup.Run();
    new PlacementSaver(form1, placement, menuSettings);
    form1.show();

    if (const QString shot = optionValue(arguments, QStringLiteral("--screenshot"));
        !shot.isEmpty()) {
        QTimer::singleShot(200, &form1, [&form1, shot] { takeScreenshot(form1, shot); });
    } else if (arguments.contains(QStringLiteral("--quit-when-shown"))) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return QApplication::exec();
}
