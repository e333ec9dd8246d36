/*
 * Runs start-up's windows and keeps the main window's size and position within its screen. The
 * options dialogs are built on the stack and run modally one at a time, so each call returns only
 * once its dialog has closed, while the splash window lives on the heap between calls. Stored
 * placements come in as twips, are turned into pixels and limited to the screen's available area,
 * and are read back as twips when a close event reaches the main window.
 */
#include "gui/mainwindow/StartupWindows.h"

#include <QApplication>
#include <QDialog>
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

// What each dialog forced on a first-time user needs, and why, in one line.
const QString PgpOptionsNote = QStringLiteral(
    "Nimbrel needs your own key's user ID, to sign and decrypt with it, and the folder of its "
    "PGP launchers (proposed below).");
const QString TransferOptionsNote = QStringLiteral(
    "Nimbrel needs the header rows you write in (To:, Subject:, ...) and the title of your mail "
    "program's window, to type messages into it.");
const QString MailOptionsNote =
    QStringLiteral("Nimbrel needs your e-mail address and your SMTP server to send mail itself.");

// Blocks in a nested event loop until the dialog closes. The note goes on before exec(), and only
// when Cancel is disabled, so a user who opens the same dialog by choice does not see it.
void runForced(DialogBase& dialog, bool cancelEnabled, const QString& note) {
    dialog.setCancelEnabled(cancelEnabled);
    if (!cancelEnabled) {
        dialog.showFirstRunNote(note);
    }
    dialog.exec();
}

}  // namespace

StartupWindows::StartupWindows(const Services& services) : m_services(services) {}

// Defined here, where QWidget is a complete type: the header only forward-declares it, and
// m_splash needs the full type to delete its window.
StartupWindows::~StartupWindows() = default;

// A dialog over a window not yet on the screen (the main window during start-up) would open at
// that window's corner; without a parent it is centred on the screen.
QWidget* StartupWindows::dialogParent() const {
    return m_services.parent != nullptr && m_services.parent->isVisible() ? m_services.parent
                                                                          : nullptr;
}

void StartupWindows::showSplash() {
    if (!m_services.splash) {
        return;
    }
    m_splash = std::make_unique<SplashWindow>();
    m_splash->show();
}

// Hiding keeps the window alive; closeSplash() destroys it. Both do nothing if no splash was made.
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
                            dialogParent());
    if (!cancelEnabled) {
        // The lambda holds the runner itself rather than this object; the runner must outlive the
        // dialog.
        ChildProcessRunner& children = m_services.children;
        dialog.offerOwnKeys([&children](const QString& pgpDirectory) {
            return ListOwnKeys(pgpDirectory, children);
        });
    }
    runForced(dialog, cancelEnabled, PgpOptionsNote);
}

void StartupWindows::showTransferOptions(bool cancelEnabled) {
    TransferOptionsDialog dialog(m_services.state, m_services.settings, m_services.prompts,
                                 m_services.message, m_services.windows, m_services.help,
                                 dialogParent());
    runForced(dialog, cancelEnabled, TransferOptionsNote);
}

void StartupWindows::showOptions(bool cancelEnabled) {
    MailOptionsDialog dialog(m_services.state, m_services.settings, m_services.prompts,
                             dialogParent());
    runForced(dialog, cancelEnabled, MailOptionsNote);
}

void StartupWindows::closeForcedWindows() {
    // Innermost first: a message box can stand over a dialog. Each one closed leaves the modal
    // stack; one that does not is left alone rather than tried forever.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == previous) {
            break;
        }
        previous = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // done() ends the dialog's exec() without going through reject(), which a dialog may
            // override. With a message box over an options dialog, the first pass closes the box,
            // the second the dialog, and the third finds nothing.
            dialog->done(QDialog::Rejected);
        } else {
            modal->hide();
        }
    }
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
    // right() is the last pixel inside the area, hence the + 1. With an area from 0 to 1919 and a
    // window 800 wide, x may run from 0 to 1120, so a stored 1500 becomes 1120. For a window wider
    // than the area, max() keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    const int x = std::clamp(m_window.twipsToPixels(left), area.left(),
                             std::max(area.left(), area.right() + 1 - m_window.width()));
    const int y = std::clamp(m_window.twipsToPixels(top), area.top(),
                             std::max(area.top(), area.bottom() + 1 - m_window.height()));
    m_window.move(x, y);
}

void MainWindowPlacement::setWidthTwips(int width) {
    const QRect area = screenArea();
    m_window.resize(std::min(m_window.twipsToPixels(width), area.width()), m_window.height());
    // A wider window may now reach past the right edge, so its position is limited again: at x
    // 1120, growing from 800 to 1000 on a 1920 screen moves it to 920.
    setTopLeftTwips(topTwips(), leftTwips());
}

void MainWindowPlacement::setHeightTwips(int height) {
    const QRect area = screenArea();
    m_window.resize(m_window.width(), std::min(m_window.twipsToPixels(height), area.height()));
    setTopLeftTwips(topTwips(), leftTwips());
}

WindowGeometry::State MainWindowPlacement::windowState() const {
    // Tested first because a maximised window that is then minimised can carry both states in Qt.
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
    // The window is also the QObject parent, so it deletes this filter; the placement and settings
    // are held by reference and must still exist when it closes.
    window.installEventFilter(this);
}

bool PlacementSaver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == parent()) {
        m_menuSettings.SaveWindowPlacement(m_placement);
    }
    // The event goes on to the window, which handles the close after the placement has been saved.
    return false;
}

}  // namespace nimbrel
