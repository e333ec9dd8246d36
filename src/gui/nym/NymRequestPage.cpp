/*
 * Runs the wizard's last step: Next asks NymAccount to compose the request, and the account's
 * stateChanged signal keeps the two buttons in line with its state. With no following step, a
 * successful Next just closes the window.
 */
#include "gui/nym/NymRequestPage.h"

#include "core/nym/NymAccount.h"

#include <QPushButton>

namespace nimbrel {

NymRequestPage::NymRequestPage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form22", QStringLiteral("Nym - Step 5"), std::nullopt) {
    paragraph("Label1",
              QStringLiteral("This last step adds the nym server's public key to your public key "
                             "ring and composes an encrypted message to the server in the main "
                             "Nimbrel window.  Send that message to the address on the To: line "
                             "as you send any other message."));
    paragraph("Label2",
              QStringLiteral("Once a nym account has successfully been created, you will get an "
                             "encrypted confirmation message.  If you don't get confirmation "
                             "within a few days, try going through this process again."));
    paragraph("Label3", QStringLiteral("Problems with the nym server go to its administrator; "
                                       "the help file tells more."));
    addButtons();
    standBesideMainWindow();
    connect(&m_wizard.account(), &NymAccount::stateChanged, this, &NymRequestPage::updateButtons);
    // The signal reports only later changes, so the first state is set here. This must come after
    // addButtons(), which creates the buttons that updateButtons() uses.
    updateButtons();
}

// On false the window stays open, so the user can press Next again or cancel.
bool NymRequestPage::goOn() {
    return m_wizard.account().ComposeAccountRequest();
}

// The base class's closeEvent() asks this too, so Escape and the title bar's close button are
// refused along with Cancel while the request is composed.
bool NymRequestPage::closable() const {
    return !m_wizard.account().composing();
}

void NymRequestPage::updateButtons() {
    m_nextButton->setEnabled(m_wizard.account().ready());
    // Also called while this page is being made, so the call names its own rule.
    m_cancelButton->setEnabled(NymRequestPage::closable());
}

}  // namespace nimbrel
