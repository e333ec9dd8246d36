#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 4: the passphrase (Text2) the server encrypts the nym's mail with; typed masked.
class NymPassphrasePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymPassphrasePage(NymWizard& wizard);

  protected:
    bool goOn() override;

  private:
    QLineEdit* Text2 = nullptr;
};

}  // namespace nimbrel
