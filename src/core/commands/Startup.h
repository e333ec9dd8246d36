#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>

namespace nimbrel {

class MenuSettings;
class MessageModel;
class PgpDriver;
class Prompts;
class SettingsStore;
class SmtpClient;
class StartupDialogs;
class WebPages;
struct AppState;

// The main window as start-up places it, in twips.
class StartupWindow {
  public:
    virtual ~StartupWindow() = default;
    // The current (at start-up: the design) size.
    virtual int widthTwips() const = 0;
    virtual int heightTwips() const = 0;
    virtual void setTopLeftTwips(int top, int left) = 0;
    virtual void setWidthTwips(int width) = 0;
    virtual void setHeightTwips(int height) = 0;
};

// What the load step reads into and whom it asks.
struct StartupServices {
    AppState& state;
    MessageModel& message;  // the main window's controls and menu items
    StartupWindow& window;
    SettingsStore& settings;
    MenuSettings& menuSettings;
    PgpDriver& pgp;    // the first run's key listing
    SmtpClient& smtp;  // its log is opened when "SMTPLog" is set
    Prompts& prompts;
    StartupDialogs& dialogs;
    WebPages* webPages = nullptr;  // the Web menu, built last from URLS.TXT
};

// The main window's load step: fills the in-memory settings from NIMBREL.INI (writing back the
// defaults), walks a first-time user through the PGP, transfer and mail options, reads the data
// files of the program directory, restores the menu options and lays out the header rows.
// Any failure ends it with one report whose wording depends on how far it had come.
class Startup {
  public:
    // Long enough to see the splash window, short enough not to be in the way.
    static constexpr double DefaultSplashSeconds = 1.5;

    explicit Startup(const StartupServices& services, double splashSeconds = DefaultSplashSeconds);

    // Runs the whole load step once. False when it ended with the load error report or was
    // abandoned.
    bool Run();

    // Ends a start-up that still waits in one of its windows (the user left the first-run box,
    // or a headless run has taken its picture): the window open now closes, the steps left do not
    // run, and the settings file is put back as it was before start-up began, so an abandoned
    // first run leaves nothing half configured. Does nothing once Run() has returned.
    void Abandon();
    bool abandoned() const { return m_abandoned; }

  private:
    // The steps of Run(); false when one failed or start-up was abandoned.
    bool runSteps();
    void setStartValues();
    void readWindowPlacement();
    void readPgpInfo();
    void configureFirstRun();
    void readMailerInfo();
    void readOptions();
    void readServerConnection();
    void readNymTempFileAndWebInfo();
    void readDataFiles();
    void finishLayout();
    void reportLoadError(const QString& description);
    // Throws when Abandon() was called while the last window was open.
    void stopIfAbandoned() const;
    // Runs show, which opens windows for the user: what they write is stored at once, and what
    // start-up held before them with it.
    void withWindowsOpen(const std::function<void()>& show);
    void restoreSettingsFile();

    // Reads a key of the settings table into its mirror. A key that reads "" and has a
    // written-back default gets that default, in memory and in the file.
    QString readKey(QLatin1String section, QLatin1String key);

    StartupServices m_services;
    double m_splashSeconds;
    QDeadlineTimer m_splashUntil;
    int m_loadStage = 1;
    int m_firstRun = 0;
    bool m_running = false;
    bool m_abandoned = false;
    // The settings file's bytes when start-up began; std::nullopt when there was none.
    std::optional<QByteArray> m_settingsBefore;
};

}  // namespace nimbrel
