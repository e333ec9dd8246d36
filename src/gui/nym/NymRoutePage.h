#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 3: the remailer route of the replies is chosen in the main window's remailer list.
// Controls (object name: role): Label1 why to reroute, Label2 instructions.
class NymRoutePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymRoutePage(NymWizard& wizard);
};

}  // namespace nimbrel
