#pragma once

#include "gui/dialogs/DialogBase.h"

class QCheckBox;

namespace nimbrel {

class Prompts;
class SettingsStore;
struct AppState;

// MailOptionsDialog, "Options": the sender's address and name, the SMTP server, a POP account, the
// address book file and the OS/2 pause. OK writes all of them to "Options", changed or not.
class MailOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    MailOptionsDialog(AppState& state, SettingsStore& settings, Prompts& prompts,
                      QWidget* parent = nullptr);

  private:
    void Check1_Click();
    void Command1_Click();  // File: pick the address book
    void Command5_Click();  // OK

    AppState& m_state;
    SettingsStore& m_settings;
    Prompts& m_prompts;

    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QPushButton* Command1;
};

}  // namespace nimbrel
