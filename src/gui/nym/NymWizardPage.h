#pragma once

#include "gui/nym/NymWizard.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace nimbrel {

// A window of the nym wizard: texts and boxes above a Next and a Cancel button. Next closes the
// window and opens the following step when the step's own rule lets it go on; Cancel, Escape and
// the window's close button end the wizard, which puts back the message it had set aside.
// Controls (object name: role): Command1 next button, Command2 cancel button; each window's
// own texts and boxes are listed with it.
class NymWizardPage : public QDialog {
    Q_OBJECT
  public:
    void reject() override;

  protected:
    // following: the step Next opens; none for the last one.
    NymWizardPage(NymWizard& wizard, const char* name, const QString& caption,
                  std::optional<NymStep> following);

    // Children named as the program's controls, added below the previous ones.
    QLabel* paragraph(const char* name, const QString& text);
    // A box with its label in front and its hint after it.
    QLineEdit* labelledBox(const char* labelName, const QString& label, const char* boxName,
                           const char* hintName, const QString& hint);
    // Adds the button row; called last by each window's constructor.
    void addButtons();
    // Steps 2, 3 and 5 stand to the right of the main window when the screen is wide enough.
    void standBesideMainWindow();

    // The step's rule when Next is pressed; false keeps the window open.
    virtual bool goOn() { return true; }
    // False while the window must stay (its work is in progress).
    virtual bool closable() const { return true; }

    void closeEvent(QCloseEvent* event) override;

    NymWizard& m_wizard;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

  private:
    void onNextClicked();

    std::optional<NymStep> m_following;
    bool m_goingOn = false;  // closing after Next, not cancelling
    QVBoxLayout* m_layout = nullptr;
};

}  // namespace nimbrel
