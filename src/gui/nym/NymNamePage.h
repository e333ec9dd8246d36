#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 1: the nym (Text2) and its expanded form (Text1), stored when Next is pressed.
class NymNamePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymNamePage(NymWizard& wizard);

  protected:
    bool goOn() override;

  private:
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
};

}  // namespace nimbrel
