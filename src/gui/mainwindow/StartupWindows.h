#pragma once

#include "core/commands/Startup.h"
#include "core/commands/StartupDialogs.h"
#include "core/settings/WindowGeometry.h"

#include <QObject>
#include <QRect>
#include <memory>

class QWidget;

namespace nimbrel {

class ChildProcessRunner;
class MainWindow;
class HelpViewer;
class MenuSettings;
class MessageModel;
class Prompts;
class SettingsStore;
class WindowSystem;
struct AppState;

// The windows start-up opens, for real: the splash window SplashWindow and the options dialogs
// PgpOptionsDialog, TransferOptionsDialog and MailOptionsDialog, shown modally over the main
// window. A first run's PGP options offer the user's secret keys, listed by the PGP program.
class StartupWindows : public StartupDialogs {
  public:
    struct Services {
        AppState& state;
        SettingsStore& settings;
        Prompts& prompts;
        MessageModel& message;
        WindowSystem& windows;
        HelpViewer& help;
        ChildProcessRunner& children;  // runs the PGP program that lists the secret keys
        QWidget* parent;
        // Off when start-up skips the splash window's pause: the window is then not made at all.
        bool splash = true;
    };

    explicit StartupWindows(const Services& services);
    ~StartupWindows() override;

    void showSplash() override;
    void hideSplash() override;
    void closeSplash() override;
    void showPgpOptions(bool cancelEnabled) override;
    void showTransferOptions(bool cancelEnabled) override;
    void showOptions(bool cancelEnabled) override;
    void closeForcedWindows() override;

  private:
    QWidget* dialogParent() const;

    Services m_services;
    std::unique_ptr<QWidget> m_splash;
};

// The main window's placement in twips: set by start-up, saved when the window closes.
class MainWindowPlacement : public StartupWindow, public WindowGeometry {
  public:
    explicit MainWindowPlacement(MainWindow& window) : m_window(window) {}

    int widthTwips() const override;
    int heightTwips() const override;
    void setTopLeftTwips(int top, int left) override;
    void setWidthTwips(int width) override;
    void setHeightTwips(int height) override;

    State windowState() const override;
    int topTwips() const override;
    int leftTwips() const override;

  private:
    QRect screenArea() const;

    MainWindow& m_window;
};

// Shut-down: the main window's placement is stored when it closes, by whatever means.
class PlacementSaver : public QObject {
  public:
    PlacementSaver(MainWindow& window, const WindowGeometry& placement, MenuSettings& menuSettings);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const WindowGeometry& m_placement;
    MenuSettings& m_menuSettings;
};

}  // namespace nimbrel
