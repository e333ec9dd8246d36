#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 4: the passphrase the server encrypts the nym's mail with; typed masked.
// Controls (object name: role): Label1 explanation, Label2 passphrase caption, Text2 passphrase
// box, Label3 advice.
class NymPassphrasePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymPassphrasePage(NymWizard& wizard);

  protected:
    bool goOn() override;

  private:
    QLineEdit* m_passphraseBox = nullptr;
};

}  // namespace nimbrel
