/*
 * Shows instructions only: the address is typed in the main window, which stays usable because the
 * page is modeless. Nothing is read or checked here, and Next opens NymStep::Route.
 */
#include "gui/nym/NymReplyAddressPage.h"

namespace nimbrel {

NymReplyAddressPage::NymReplyAddressPage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form19", QStringLiteral("Nym - Step 2"), NymStep::Route) {
    paragraph("Label1",
              QStringLiteral("You now need to provide a return address where the mail will be "
                             "forwarded to.  This is usually your own e-mail address.  Enter the "
                             "address on the To: line of the main Nimbrel window, then click the "
                             "Next button in this dialog box."));
    addButtons();
    standBesideMainWindow();
}

}  // namespace nimbrel
