#pragma once

#include "core/pgp/OwnKeyList.h"
#include "core/pgp/PgpOptions.h"
#include "gui/dialogs/DialogBase.h"

#include <functional>

class QCheckBox;
class QListWidget;

namespace nimbrel {

class MessageModel;
class SettingsStore;
struct AppState;

// PgpOptionsDialog, "PGP Options": the PGP directory, the user's own user ID, the temp file's base
// name and whether ViaCrypt's Windows PGP is used. OK writes the changed settings to "PGP Info" and
// sets "Run PGP minimized" and "Auto-close PGP" in the main window's menu.
// Controls (object name: role): Label1 Text1 Label6 PGP path (caption, box, explanation), Label2
// Text2 Label3 PGP user ID, Label8 List1 Command3 the user's secret keys offered as the user ID
// (what the list says, the list, "Look again"; shown only when offered), Label5 Text3 Label4
// temporary file name, Label9 key ring note, Check1 ViaCrypt, Label7 its explanation, Command2 OK,
// Command1 Cancel.
class PgpOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    PgpOptionsDialog(AppState& state, SettingsStore& settings, MessageModel& message,
                     QWidget* parent = nullptr);

    // Lists the secret keys of the PGP directory in the box and offers their user IDs: choosing
    // one puts it into the user ID box, and an empty box gets the first. "Look again" lists
    // them anew (after a key was made, or with another PGP path).
    using OwnKeyLister = std::function<OwnKeyList(const QString& pgpDirectory)>;
    void offerOwnKeys(OwnKeyLister lister);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void onOkClicked();
    void listOwnKeys();
    void fitToContents();

    AppState& m_state;
    SettingsStore& m_settings;
    MessageModel& m_message;
    PgpOptionsFields m_opening;

    QLineEdit* m_pgpPath;
    QLineEdit* m_userId;
    QLineEdit* m_tempFile;
    QCheckBox* m_viaCrypt;
    QLabel* m_ownKeysNote;
    QListWidget* m_ownKeys;
    QPushButton* m_lookAgain;
    OwnKeyLister m_ownKeyLister;
};

}  // namespace nimbrel
