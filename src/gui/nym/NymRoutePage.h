#pragma once

#include "gui/nym/NymWizardPage.h"

// Step 3: the remailer route of the replies is chosen in the main window's remailer list.
class Form20 : public NymWizardStep {
    Q_OBJECT
  public:
    explicit Form20(NymWizard& wizard);
};
