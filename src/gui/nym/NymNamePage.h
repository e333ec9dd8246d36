#pragma once

#include "gui/nym/NymWizardPage.h"

namespace nimbrel {

// Step 1: the nym and its expanded form, stored when Next is pressed.
// Controls (object name: role): Label1 explanation; Label2 nym caption, Text2 nym box, Label3
// its example; Label4 expanded nym caption, Text1 expanded nym box, Label5 its example.
class NymNamePage : public NymWizardPage {
    Q_OBJECT
  public:
    explicit NymNamePage(NymWizard& wizard);

  protected:
    bool goOn() override;

  private:
    QLineEdit* m_expandedNymBox = nullptr;
    QLineEdit* m_nymBox = nullptr;
};

}  // namespace nimbrel
