/*
 * Starts the nym wizard and turns each NymStep into its window through a table of factory
 * functions. Start() opens the first window; after that each page calls open() for its successor,
 * and all of them share the one NymAccount held here. The wizard keeps no pointer to an open page.
 */
#include "gui/nym/NymWizard.h"

#include "core/nym/NymAccount.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/nym/NymIntroPage.h"
#include "gui/nym/NymNamePage.h"
#include "gui/nym/NymPassphrasePage.h"
#include "gui/nym/NymReplyAddressPage.h"
#include "gui/nym/NymRequestPage.h"
#include "gui/nym/NymRoutePage.h"

#include <QScreen>

#include <array>

namespace nimbrel {

namespace {

// Each window belongs to the main window and deletes itself when it closes.
template <typename Window>
QWidget* create(NymWizard& wizard) {
    return new Window(wizard);
}

// The window of each step, in the order of NymStep.
constexpr std::array<QWidget* (*)(NymWizard&), 6> windowOf = {
    create<NymIntroPage>, create<NymNamePage>,       create<NymReplyAddressPage>,
    create<NymRoutePage>, create<NymPassphrasePage>, create<NymRequestPage>,
};

}  // namespace

NymWizard::NymWizard(MainWindow& mainWindow, NymAccount& account)
    : m_mainWindow(mainWindow), m_account(account) {
    // The main window is the receiver, so Qt drops the connection when either it or the account is
    // destroyed.
    QObject::connect(&m_account, &NymAccount::keyRingRunChanged, &m_mainWindow,
                     &MainWindow::setPgpBusy);
}

// No window opens unless the message was set aside first, since cancelling any page has the
// account undo the wizard.
void NymWizard::Start() {
    if (m_account.SetAsideMessage()) {
        open(NymStep::Intro);
    }
}

// The step's value is the table index: NymStep::Route is 3 and picks NymRoutePage. A new step
// needs its table entry at the same position.
void NymWizard::open(NymStep step) {
    windowOf[static_cast<std::size_t>(step)](*this)->show();
}

std::optional<QPoint> NymWizard::besideMainWindow(int screenWidthTwips, const QRect& mainFrame) {
    if (screenWidthTwips < BesideScreenWidthTwips) {
        return std::nullopt;
    }
    // Adding the width gives the first column past the frame: x 100 and width 800 place the window
    // at 900, where QRect::right() would give 899.
    return QPoint(mainFrame.x() + mainFrame.width(), mainFrame.y());
}

std::optional<QPoint> NymWizard::besideMainWindow() const {
    const QScreen* screen = m_mainWindow.screen();
    // Only the screen width is converted to twips, for the comparison; the frame stays in pixels,
    // the unit that move() takes.
    return besideMainWindow(m_mainWindow.pixelsToTwips(screen->geometry().width()),
                            m_mainWindow.frameGeometry());
}

}  // namespace nimbrel
