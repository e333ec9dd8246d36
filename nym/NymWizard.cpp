/*
 * Opens the nym wizard's windows one step at a time and works out where they can stand next to the
 * main window. Start shows the first step, and every window gets a reference to this object,
 * through which it can reach the wizard. The main window and the account are held by reference, so
 * both must outlive it.
 */
#include "nym/NymWizard.h"

#include "nym/NYMWIZ1.h"
#include "nym/NYMWIZ2.h"
#include "nym/NYMWIZ3.h"
#include "nym/NYMWIZ4.h"
#include "nym/NYMWIZ5.h"
#include "nym/NYMWIZ6.h"
#include "nym/NymAccount.h"
#include "shell/EUPGP.h"

#include <QScreen>

NymWizard::NymWizard(Form1& mainWindow, NymAccount& account)
    : m_mainWindow(mainWindow), m_account(account) {
    QObject::connect(&m_account, &NymAccount::keyRingRunChanged, &m_mainWindow, &Form1::setPgpBusy);
}

void NymWizard::Start() {
    open(NymStep::Intro);
}

void NymWizard::open(NymStep step) {
    // Each window belongs to the main window and deletes itself when it closes.
    QWidget* window = nullptr;
    // A new step needs its own case here, since show() below is called on whatever the switch has
    // set.
    switch (step) {
        case NymStep::Intro:
            window = new Form4(*this);
            break;
        case NymStep::Nym:
            window = new Form18(*this);
            break;
        case NymStep::ReplyAddress:
            window = new Form19(*this);
            break;
        case NymStep::Route:
            window = new Form20(*this);
            break;
        case NymStep::Passphrase:
            window = new Form21(*this);
            break;
        case NymStep::Request:
            window = new Form22(*this);
            break;
    }
    window->show();
}

std::optional<QPoint> NymWizard::besideMainWindow(int screenWidthTwips, const QRect& mainFrame) {
    if (screenWidthTwips < BesideScreenWidthTwips) {
        return std::nullopt;
    }
    // x + width is the first column past the frame: a frame at x 100, 600 wide, gives 700, where
    // QRect::right() would give 699.
    return QPoint(mainFrame.x() + mainFrame.width(), mainFrame.y());
}

std::optional<QPoint> NymWizard::besideMainWindow() const {
    const QScreen* screen = m_mainWindow.screen();
    // The screen width is converted because the limit is in twips, while the frame stays in
    // pixels.
    return besideMainWindow(m_mainWindow.pixelsToTwips(screen->geometry().width()),
                            m_mainWindow.frameGeometry());
}
