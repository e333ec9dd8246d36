#pragma once

#include "core/mail/MailerList.h"
#include "gui/dialogs/DialogBase.h"

#include <QList>
#include <array>

class QComboBox;

namespace nimbrel {

class HelpViewer;
class MessageModel;
class Prompts;
class SettingsStore;
class WindowSystem;
struct AppState;

// TransferOptionsDialog, "E-mail Transfer Options": the mail program's window title, its six header
// names in tab order and the keystroke script of the hand-over. Buttons for the known mail programs
// of EMAIL.TXT fill in the title and headers; the title box lists every top-level window. OK writes
// the changed settings to "Mailer Info" and lays out the main window's header rows.
class TransferOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    TransferOptionsDialog(AppState& state, SettingsStore& settings, Prompts& prompts,
                          MessageModel& message, WindowSystem& windows, HelpViewer& help,
                          QWidget* parent = nullptr);

    // The help topic of this dialog.
    static constexpr int HelpContext = 10;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadMailerList();
    void ListTopWindows();
    void Command5_Click(int index);  // record button
    void Command1_Click();           // OK
    void Command3_Click();           // Help

    AppState& m_state;
    SettingsStore& m_settings;
    Prompts& m_prompts;
    MessageModel& m_message;
    WindowSystem& m_windows;
    HelpViewer& m_help;
    QList<MailerRecord> m_records;
    bool m_windowsListed = false;

    std::array<QPushButton*, MailerButtonCount> Command5;
    QComboBox* Combo1;
    std::array<QLineEdit*, 6> m_headerBoxes;  // Text1 .. Text6
    QLineEdit* Text7;
};

}  // namespace nimbrel
