#pragma once

#include "gui/nym/NymWizardPage.h"

// Step 2: the reply address goes on the main window's To: line.
class Form19 : public NymWizardStep {
    Q_OBJECT
  public:
    explicit Form19(NymWizard& wizard);
};
