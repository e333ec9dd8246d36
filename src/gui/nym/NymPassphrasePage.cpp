/*
 * Takes the passphrase in a masked box and passes it to the shared NymAccount when Next is
 * pressed, before the Request window opens. Cancelling leaves the account's passphrase as it was
 * when the window opened.
 */
#include "gui/nym/NymPassphrasePage.h"

#include "core/nym/NymAccount.h"

#include <QFontDatabase>
#include <QLineEdit>

namespace nimbrel {

NymPassphrasePage::NymPassphrasePage(NymWizard& wizard)
    : NymWizardPage(wizard, "Form21", QStringLiteral("Creating a Nym - Step 4"), NymStep::Request) {
    paragraph("Label1",
              QStringLiteral("The nym server encrypts the mail it receives for your nym "
                             "conventionally with this passphrase before forwarding it to you, "
                             "and you decrypt it with the same passphrase.  Do not use blanks in "
                             "it."));
    // The null hint name makes labelledBox leave out the hint label, so the empty hint text is
    // never used.
    m_passphraseBox =
        labelledBox("Label2", QStringLiteral("Passphrase:"), "Text2", nullptr, QString());
    m_passphraseBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A secret: never on the screen, and not to be copied out of the box.
    m_passphraseBox->setEchoMode(QLineEdit::Password);
    paragraph("Label3", QStringLiteral("The passphrase should be different than your public key "
                                       "PGP passphrase."));
    addButtons();
}

// This step refuses nothing: Next stores the text as typed and goes on.
bool NymPassphrasePage::goOn() {
    m_wizard.account().SetPassphrase(m_passphraseBox->text());
    return true;
}

}  // namespace nimbrel
