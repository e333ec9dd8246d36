/*
 * Builds the wizard's first window wholly in its constructor. It keeps the base class's goOn(), so
 * Next leads on to NymStep::Nym without a check.
 */
#include "gui/nym/NymIntroPage.h"

#include "core/state/ProgramConstants.h"

namespace nimbrel {

NymIntroPage::NymIntroPage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form4", QStringLiteral("nym@") + NymServerHost(), NymStep::Nym) {
    paragraph("Label1", QStringLiteral("The operator of ") + NymServerHost() +
                            QStringLiteral(" offers a free anonymous mail-reply service that uses "
                                           "encrypted PGP blocks."));
    paragraph("Label2", QStringLiteral("There are several steps in creating a nym account.  Just "
                                       "follow the directions in the next few dialog boxes.  "
                                       "Start by clicking Next."));
    // Each call appends to one vertical layout, so the buttons land below both texts.
    addButtons();
}

}  // namespace nimbrel
