#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 5: adds the server's key and composes the encrypted account request in the main
// window. Its buttons are unavailable while the request is being made, and Next while
// another PGP run is in progress.
// Controls (object name: role): Label1 what this step does, Label2 the confirmation to expect,
// Label3 where problems go.
class NymRequestPage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymRequestPage(NymWizard& wizard);

  protected:
    bool goOn() override;
    bool closable() const override;

  private:
    void updateButtons();
};

}  // namespace nimbrel
