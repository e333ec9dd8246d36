// The splash window SplashWindow, start-up showing and removing it, and start-up's windows when
// a first run is abandoned.
#include "core/commands/MenuSettings.h"
#include "core/commands/ProgramHome.h"
#include "core/commands/Startup.h"
#include "core/mail/SmtpClient.h"
#include "core/pgp/PgpDriver.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/SplashWindow.h"
#include "gui/mainwindow/StartupWindows.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"
#include "tests/support/WidgetLookup.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

class FixedWindow : public StartupWindow {
  public:
    int widthTwips() const override { return 8760; }
    int heightTwips() const override { return 6345; }
    void setTopLeftTwips(int, int) override {}
    void setWidthTwips(int) override {}
    void setHeightTwips(int) override {}
};

QWidget* splashWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"Form12") {
            return window;
        }
    }
    return nullptr;
}

// A program directory with the shipped data files and a configured user, so that start-up
// runs through without the first-run dialogs.
struct StartupFixture {
    StartupFixture() {
        state.ProgramDirectory = dir.path();
        state.SettingsFilePath = dir.filePath(u"NIMBREL.INI"_s);
        SeedProgramDirectory(dir.path(),
                             joinPath(qEnvironmentVariable("NIMBREL_SOURCE_DIR"), u"data"_s));
        QFile ini(state.SettingsFilePath);
        if (!ini.open(QIODevice::WriteOnly) ||
            ini.write("[PGP Info]\nKeyID=Splash Test\n[Mailer Info]\nEmailer=Compose\n") < 0) {
            qFatal("cannot write the settings file");
        }
    }

    // Runs start-up with the real start-up windows; during the run, `during` is called once
    // after the given delay.
    bool run(double splashSeconds, int delay, const std::function<void()>& during) {
        SystemChildProcessRunner children;
        StartupWindows windows(
            {state, settings, prompts, message, windowSystem, help, children, &mainWindow});
        ScriptedEngineDialogs engineDialogs(state);
        MemoryClipboard clipboard;
        PgpDriver pgp(state, message, engineDialogs, prompts, clipboard, children);
        MenuSettings menuSettings(state, message, settings, prompts);
        SmtpClient smtp(state, message, prompts);
        FixedWindow window;
        Startup startup(
            {state, message, window, settings, menuSettings, pgp, smtp, prompts, windows},
            splashSeconds);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, during);
        timer.start(delay);
        running = &startup;
        const bool loaded = startup.Run();
        abandoned = startup.abandoned();
        running = nullptr;
        const QWidget* splash = splashWindow();
        splashLeft = splash != nullptr;
        splashLeftVisible = splash != nullptr && splash->isVisible();
        return loaded;
    }

    QTemporaryDir dir;
    AppState state;
    ScriptedPrompts prompts;
    SettingsStore settings{state, prompts};
    PlainMessage message;
    ScriptedWindowSystem windowSystem;
    RecordingHelpViewer help;
    QWidget mainWindow;          // not yet shown, as during start-up
    Startup* running = nullptr;  // during run()
    bool abandoned = false;
    // Whether a splash window was still there when Run returned, and shown.
    bool splashLeft = false;
    bool splashLeftVisible = false;
};

}  // namespace

class TestSplash : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void hasItsTitleAndPicture();
    void startupShowsItThenRemovesIt();
    void loadFailureLeavesItHidden();
    void abandonedFirstRunClosesItsDialog();
};

void TestSplash::initTestCase() {
    qputenv("PGPPATH", QByteArray());
}

void TestSplash::hasItsTitleAndPicture() {
    SplashWindow splash;
    QCOMPARE(splash.windowTitle(), u"Loading Nimbrel..."_s);
    const QLabel* picture = control<QLabel>(splash, "Picture1");
    QVERIFY(!picture->pixmap().isNull());
    // The picture is the whole window; there is nothing else in it.
    QCOMPARE(splash.findChildren<QWidget*>().size(), 1);
}

void TestSplash::startupShowsItThenRemovesIt() {
    StartupFixture fixture;
    QVERIFY(fixture.dir.isValid());
    bool shownDuringStart = false;
    QString title;
    const bool loaded = fixture.run(0.4, 150, [&] {
        const QWidget* splash = splashWindow();
        shownDuringStart = splash != nullptr && splash->isVisible();
        title = splash != nullptr ? splash->windowTitle() : QString();
    });
    QVERIFY2(loaded, qPrintable(fixture.prompts.messageTexts().join(u'\n')));
    QVERIFY(shownDuringStart);
    QCOMPARE(title, u"Loading Nimbrel..."_s);
    QVERIFY2(!fixture.splashLeft, "the splash window is destroyed when start-up ends");
    QCOMPARE(splashWindow(), nullptr);
}

void TestSplash::loadFailureLeavesItHidden() {
    StartupFixture fixture;
    QVERIFY(QFile::remove(fixture.dir.filePath(u"CPMAILERS.TXT"_s)));
    const bool loaded = fixture.run(0.0, 0, [] {});
    QVERIFY(!loaded);
    QCOMPARE(fixture.prompts.records.size(), 1);
    QVERIFY2(fixture.splashLeft && !fixture.splashLeftVisible,
             "after a load error the splash window is hidden, not destroyed");
    // It goes with the start-up windows.
    QCOMPARE(splashWindow(), nullptr);
}

// A headless run's picture comes while the first run waits in the real PGP options dialog, whose
// Cancel is disabled: abandoning start-up closes it all the same, and the settings file is put
// back as it was.
void TestSplash::abandonedFirstRunClosesItsDialog() {
    StartupFixture fixture;
    const QByteArray before = "[Options]\r\nRealName=Someone\r\n";
    {
        QFile ini(fixture.state.SettingsFilePath);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(before) > 0);
    }
    QString dialogName;
    QString note;
    QPoint dialogCentre;
    const bool loaded = fixture.run(0.0, 300, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) {
            dialogName = modal->objectName();
            dialogCentre = modal->geometry().center();
            if (const auto* line = modal->findChild<QLabel*>(u"FirstRunNote"_s)) {
                note = line->text();
            }
        }
        fixture.running->Abandon();
    });
    QVERIFY(!loaded);
    QVERIFY(fixture.abandoned);
    QCOMPARE(dialogName, u"Form6"_s);
    QVERIFY2(note.contains(u"user ID"_s), qPrintable(note));
    // Centred on the screen, not at the corner of the main window that is not shown yet.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY2((dialogCentre - screenCentre).manhattanLength() <= 40,
             qPrintable(u"dialog centre %1,%2"_s.arg(dialogCentre.x()).arg(dialogCentre.y())));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QFile ini(fixture.state.SettingsFilePath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), before);
    // Only the first-run box was shown: no load error.
    QCOMPARE(fixture.prompts.records.size(), 1);
}

QTEST_MAIN(TestSplash)
#include "test_splash_window.moc"
