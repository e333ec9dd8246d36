#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// The nym wizard's intro: what the nym server offers.
class NymIntroPage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymIntroPage(NymWizard& wizard);
};

}  // namespace nimbrel
