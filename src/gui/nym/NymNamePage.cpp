/*
 * Asks for the nym and its expanded form, and hands both to the shared NymAccount when Next is
 * pressed. The boxes are made in the constructor and read only in goOn(), so nothing reaches the
 * account on Cancel.
 */
#include "gui/nym/NymNamePage.h"

#include "core/nym/NymAccount.h"
#include "core/state/ProgramConstants.h"

#include <QLineEdit>

namespace nimbrel {

NymNamePage::NymNamePage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form18", QStringLiteral("Creating a Nym - Step 1"),
                    NymStep::ReplyAddress) {
    paragraph("Label1", QStringLiteral("A nym is an alias address at ") + NymServerHost() +
                            QStringLiteral(".  Mail sent to the nym's address is encrypted by "
                                           "the server and forwarded to you."));
    m_nymBox = labelledBox("Label2", QStringLiteral("Nym:"), "Text2", "Label3",
                           QStringLiteral("for example: jdoe"));
    m_expandedNymBox = labelledBox("Label4", QStringLiteral("Expanded nym:"), "Text1", "Label5",
                                   QStringLiteral("for example: John Doe"));
    addButtons();
}

// A false from StoreNym keeps this window open with the typed text still in its boxes.
bool NymNamePage::goOn() {
    return m_wizard.account().StoreNym(m_nymBox->text(), m_expandedNymBox->text());
}

}  // namespace nimbrel
