/*
 * Explains the choice of remailers, which the user makes in the main window's list while this
 * modeless page stays open beside it. The page neither reads nor checks that choice, and Next
 * opens NymStep::Passphrase.
 */
#include "gui/nym/NymRoutePage.h"

namespace nimbrel {

NymRoutePage::NymRoutePage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form20", QStringLiteral("Nym - Step 3"), NymStep::Passphrase) {
    paragraph("Label1",
              QStringLiteral("For maximum privacy, you can reroute any e-mail replies through one "
                             "or more anonymous remailers.  Using remailers that support PGP "
                             "encryption (specify them in the Advanced Cypherpunk menu item) "
                             "offers an even higher level of security."));
    paragraph("Label2",
              QStringLiteral("In the remailer list in the main Nimbrel window, choose a remailer, "
                             "chain, or none, then click the Next button in this dialog box."));
    addButtons();
    // On a screen too narrow for this, the call moves nothing and the window keeps its default
    // position.
    standBesideMainWindow();
}

}  // namespace nimbrel
