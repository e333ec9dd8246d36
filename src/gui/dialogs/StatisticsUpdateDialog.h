#pragma once

#include "core/remailers/StatisticsUpdate.h"
#include "gui/dialogs/DialogBase.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace nimbrel {

class MessageModel;
class Prompts;
class RemailerKeys;
class SettingsStore;
struct AppState;

// StatisticsUpdateDialog, "Update Remailer Statistics": the addresses of the capability list and
// the statistics table, a progress bar while they are fetched, and Cancel, which stops a fetch
// (the old remailer files stay) or, when none runs, closes the window. A successful update
// shows its result and closes; the selector already offers the new list then. When a key ring
// address is set, the keys of the fetched ring are offered in RemailerKeysDialog before that,
// and the chosen ones are added to the user's key ring.
// Controls (object name: role): Label1 explanation, Label2/Text1 capability list address,
// Label3/Text2 statistics table address, Label5/Text3 key ring address, ProgressBar1 progress,
// Label4 status line, Command1 Update, Command2 Cancel.
class StatisticsUpdateDialog : public DialogBase {
    Q_OBJECT
  public:
    StatisticsUpdateDialog(AppState& state, MessageModel& message, SettingsStore& settings,
                           Prompts& prompts, RemailerKeys& keys, QWidget* parent = nullptr);

  protected:
    // Cancel, Escape and the close button stop a running fetch first.
    void reject() override;

  private:
    void onUpdateClicked();
    void onProgressChanged(qint64 received, qint64 total);
    void onFinished(bool updated, const QString& message);
    // Reads the fetched key ring, lets the user choose its keys, adds them and reports it all,
    // with the update's own message first.
    void offerKeys(const QString& updateMessage);
    void setFetching(bool fetching);

    SettingsStore& m_settings;
    Prompts& m_prompts;
    RemailerKeys& m_keys;
    StatisticsUpdate m_update;
    QLineEdit* m_capabilitiesUrl;
    QLineEdit* m_statisticsUrl;
    QLineEdit* m_keyRingUrl;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_updateButton;
    bool m_cancelling = false;
    bool m_offeringKeys = false;  // the key step runs: the window waits for it to end
};

}  // namespace nimbrel
