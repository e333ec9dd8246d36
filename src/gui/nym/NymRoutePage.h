#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 3: the remailer route of the replies is chosen in the main window's remailer list.
class NymRoutePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymRoutePage(NymWizard& wizard);
};

}  // namespace nimbrel
