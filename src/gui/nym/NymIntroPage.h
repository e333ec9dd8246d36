#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// The nym wizard's intro: what the nym server offers.
// Controls (object name: role): Label1 the offer, Label2 how to go on.
class NymIntroPage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymIntroPage(NymWizard& wizard);
};

}  // namespace nimbrel
