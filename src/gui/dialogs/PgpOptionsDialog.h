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
// Controls (object name: role): Label1 Text1 Label6 PGP path (caption, box, explanation), Label2
// Text2 Label3 PGP user ID, Label5 Text3 Label4 temporary file name, Label9 key ring note, Check1
// ViaCrypt, Label7 its explanation, Command2 OK, Command1 Cancel.
class PgpOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    PgpOptionsDialog(AppState& state, SettingsStore& settings, MessageModel& message,
                     QWidget* parent = nullptr);

  private:
    void onOkClicked();

    AppState& m_state;
    SettingsStore& m_settings;
    MessageModel& m_message;
    PgpOptionsFields m_opening;

    QLineEdit* m_pgpPath;
    QLineEdit* m_userId;
    QLineEdit* m_tempFile;
    QCheckBox* m_viaCrypt;
};

}  // namespace nimbrel
