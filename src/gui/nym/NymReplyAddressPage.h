#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 2: the reply address goes on the main window's To: line.
// Controls (object name: role): Label1 instructions.
class NymReplyAddressPage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymReplyAddressPage(NymWizard& wizard);
};

}  // namespace nimbrel
