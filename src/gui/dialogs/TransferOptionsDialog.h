#pragma once

#include "core/mail/MailerList.h"
#include "gui/dialogs/DialogBase.h"

#include <QList>
#include <array>

class QComboBox;
class QTimer;

namespace nimbrel {

class HelpViewer;
class MessageModel;
class Prompts;
class SettingsStore;
class WindowSystem;
struct AppState;

// TransferOptionsDialog, "E-mail Transfer Options": the mail program's window title, its six header
// names in tab order and the keystroke script of the hand-over. Buttons for the known mail programs
// of EMAIL.TXT fill in the title, headers and script; the title box lists every top-level window.
// OK writes the changed settings to "Mailer Info" and lays out the main window's header rows.
// While no mail program is chosen, the dialog opens with the record that fits the desktop.
// Controls (object name: role): Label9 introduction, Command5 (twelve, told apart by the property
// "Index") mail program buttons, Label1 window title caption, Combo1 window title, Label10 its
// explanation, Label2 headers caption, Label11 its explanation, Label3-Label8 and Text1-Text6
// header captions and headers, Label12 script explanation, Text7 script, Command1 OK, Command2
// Cancel, Command3 Help.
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
    void onListAgainTick();  // lists again once the window manager has taken the dialog on
    void proposeMailer();
    void onMailerClicked(int index);  // fills in that mail program's title, headers and script
    void showRecord(const MailerRecord& record);
    void onOkClicked();
    void onHelpClicked();

    AppState& m_state;
    SettingsStore& m_settings;
    Prompts& m_prompts;
    MessageModel& m_message;
    WindowSystem& m_windows;
    HelpViewer& m_help;
    QList<MailerRecord> m_records;
    bool m_windowsListed = false;
    QTimer* m_listAgain;
    int m_listChecks = 0;

    std::array<QPushButton*, MailerButtonCount> m_mailerButtons;
    QComboBox* m_windowTitleBox;
    std::array<QLineEdit*, 6> m_headerBoxes;  // Text1 .. Text6
    QLineEdit* m_scriptBox;
};

}  // namespace nimbrel
