#pragma once

#include "core/pgp/PgpOptions.h"
#include "gui/dialogs/DialogBase.h"

class QCheckBox;

namespace nimbrel {

class MessageModel;
class SettingsStore;
struct AppState;

// PgpOptionsDialog, "PGP Options": the PGP directory, the user's own user ID, the temp file's base
// name and whether ViaCrypt's Windows PGP is used. OK writes the changed settings to "PGP Info" and
// sets "Run PGP minimized" and "Auto-close PGP" in the main window's menu.
class PgpOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    PgpOptionsDialog(AppState& state, SettingsStore& settings, MessageModel& message,
                     QWidget* parent = nullptr);

  private:
    void Command2_Click();  // OK

    AppState& m_state;
    SettingsStore& m_settings;
    MessageModel& m_message;
    PgpOptionsFields m_opening;

    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QCheckBox* Check1;
};

}  // namespace nimbrel
