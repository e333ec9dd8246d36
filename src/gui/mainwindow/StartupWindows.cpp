#include "gui/mainwindow/StartupWindows.h"

#include <QEvent>
#include <QRect>
#include <QScreen>
#include <algorithm>

#include "core/commands/MenuSettings.h"
#include "gui/dialogs/MailOptionsDialog.h"
#include "gui/dialogs/PgpOptionsDialog.h"
#include "gui/dialogs/SplashWindow.h"
#include "gui/dialogs/TransferOptionsDialog.h"
#include "gui/mainwindow/MainWindow.h"

namespace nimbrel {

namespace {

void runForced(DialogBase& dialog, bool cancelEnabled) {
    dialog.setCancelEnabled(cancelEnabled);
    dialog.exec();
}

}  // namespace

StartupWindows::StartupWindows(const Services& services) : m_services(services) {}

StartupWindows::~StartupWindows() = default;

void StartupWindows::showSplash() {
    m_splash = std::make_unique<SplashWindow>();
    m_splash->show();
}

void StartupWindows::hideSplash() {
    if (m_splash) {
        m_splash->hide();
    }
}

void StartupWindows::closeSplash() {
    m_splash.reset();
}

void StartupWindows::showPgpOptions(bool cancelEnabled) {
    PgpOptionsDialog dialog(m_services.state, m_services.settings, m_services.message,
                            m_services.parent);
    runForced(dialog, cancelEnabled);
}

void StartupWindows::showTransferOptions(bool cancelEnabled) {
    TransferOptionsDialog dialog(m_services.state, m_services.settings, m_services.prompts,
                                 m_services.message, m_services.windows, m_services.help,
                                 m_services.parent);
    runForced(dialog, cancelEnabled);
}

void StartupWindows::showOptions(bool cancelEnabled) {
    MailOptionsDialog dialog(m_services.state, m_services.settings, m_services.prompts,
                             m_services.parent);
    runForced(dialog, cancelEnabled);
}

int MainWindowPlacement::widthTwips() const {
    return m_window.pixelsToTwips(m_window.width());
}

int MainWindowPlacement::heightTwips() const {
    return m_window.pixelsToTwips(m_window.height());
}

// A stored placement may come from a larger screen or a damaged file: the window is kept as
// large as the screen at most, and entirely on it.
QRect MainWindowPlacement::screenArea() const {
    return m_window.screen()->availableGeometry();
}

void MainWindowPlacement::setTopLeftTwips(int top, int left) {
    const QRect area = screenArea();
    const int x = std::clamp(m_window.twipsToPixels(left), area.left(),
                             std::max(area.left(), area.right() + 1 - m_window.width()));
    const int y = std::clamp(m_window.twipsToPixels(top), area.top(),
                             std::max(area.top(), area.bottom() + 1 - m_window.height()));
    m_window.move(x, y);
}

void MainWindowPlacement::setWidthTwips(int width) {
    const QRect area = screenArea();
    m_window.resize(std::min(m_window.twipsToPixels(width), area.width()), m_window.height());
    setTopLeftTwips(topTwips(), leftTwips());
}

void MainWindowPlacement::setHeightTwips(int height) {
    const QRect area = screenArea();
    m_window.resize(m_window.width(), std::min(m_window.twipsToPixels(height), area.height()));
    setTopLeftTwips(topTwips(), leftTwips());
}

WindowGeometry::State MainWindowPlacement::windowState() const {
    if (m_window.isMinimized()) {
        return State::Minimised;
    }
    return m_window.isMaximized() ? State::Maximised : State::Normal;
}

int MainWindowPlacement::topTwips() const {
    return m_window.pixelsToTwips(m_window.y());
}

int MainWindowPlacement::leftTwips() const {
    return m_window.pixelsToTwips(m_window.x());
}

PlacementSaver::PlacementSaver(MainWindow& window, const WindowGeometry& placement,
                               MenuSettings& menuSettings)
    : QObject(&window), m_placement(placement), m_menuSettings(menuSettings) {
    window.installEventFilter(this);
}

bool PlacementSaver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == parent()) {
        m_menuSettings.SaveWindowPlacement(m_placement);
    }
    return false;
}

}  // namespace nimbrel
