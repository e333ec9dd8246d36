#pragma once

#include "gui/nym/NymWizardPage.h"

// The nym wizard's intro: what the nym server offers.
class Form4 : public NymWizardStep {
    Q_OBJECT
  public:
    explicit Form4(NymWizard& wizard);
};
