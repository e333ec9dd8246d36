#pragma once

#include "gui/dialogs/DialogBase.h"

class QCheckBox;
class QComboBox;

namespace nimbrel {

class Prompts;
class SettingsStore;
struct AppState;

// MailOptionsDialog, "Options": the sender's address and name, the SMTP server, a POP account, the
// address book file and the OS/2 pause. OK writes all of them to "Options", changed or not.
// Controls (object name: role): Label7 title, Label6 introduction, Label3 Text2 e-mail address,
// Label4 Text3 real name, Label5 Text4 SMTP server name, Label8 Text5 POP account, Check1 use
// address book, Text1 address book path, Command1 File (picks the address book), Label2 address
// book explanation, Check2 use OS/2 delay, Label1 its explanation, Command5 OK, Command4 Cancel;
// and for today's servers: Label9 Text6 SMTP port, Label10 Combo1 security (none, STARTTLS,
// TLS), Label11 Text7 login name, Label13 Text8 SOCKS5 proxy host, Label12 Text9 proxy port,
// Label14 their explanation, Label15 Text10 server CA file, Command2 File (picks it).
class MailOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    MailOptionsDialog(AppState& state, SettingsStore& settings, Prompts& prompts,
                      QWidget* parent = nullptr);

  private:
    void onUseAddressBookClicked();
    void onAddressBookFileClicked();  // picks the address book
    void onServerCaFileClicked();
    void onSecurityChanged(int index);
    void onOkClicked();

    AppState& m_state;
    SettingsStore& m_settings;
    Prompts& m_prompts;

    QLineEdit* m_addressBookPath;
    QLineEdit* m_emailAddress;
    QLineEdit* m_realName;
    QLineEdit* m_serverName;
    QLineEdit* m_popAccount;
    QCheckBox* m_useAddressBook;
    QCheckBox* m_useOs2Delay;
    QLineEdit* m_serverPort;
    QComboBox* m_serverSecurity;
    QLineEdit* m_serverUser;
    QLineEdit* m_proxyHost;
    QLineEdit* m_proxyPort;
    QPushButton* m_addressBookFileButton;
    QLineEdit* m_serverCaFile;
    QPushButton* m_serverCaFileButton;
    QString m_shownSecurity;  // the choice the port box was last fitted to
};

}  // namespace nimbrel
