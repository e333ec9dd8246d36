/*
 * Shows the mail options as a form over one MailOptionsFields value. The constructor spreads the
 * value from MailOptionsOnOpening over the controls, and onOkClicked gathers a new one from them
 * and hands it to ApplyMailOptions. In between, the other slots change only controls and
 * m_shownSecurity, so Cancel has nothing to undo. The security box stands for
 * ServerSecurityChoices by position, and m_shownSecurity remembers the choice before the current
 * one while a change is handled.
 */
#include "gui/dialogs/MailOptionsDialog.h"

#include "core/mail/MailOptions.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

MailOptionsDialog::MailOptionsDialog(AppState& state, SettingsStore& settings, Prompts& prompts,
                                     QWidget* parent)
    : DialogBase(parent, QStringLiteral("Options")),
      m_state(state),
      m_settings(settings),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("Form7"));
    const MailOptionsFields opening = MailOptionsOnOpening(state);
    m_emailAddress = textBox("Text2", opening.emailAddress);
    m_realName = textBox("Text3", opening.realName);
    m_serverName = textBox("Text4", opening.serverName);
    m_popAccount = textBox("Text5", opening.popAccount);
    m_useAddressBook =
        checkBox("Check1", QStringLiteral("Use address book"), opening.useAddressBook);
    m_addressBookPath = textBox("Text1", opening.addressBookPath);
    m_addressBookFileButton = button("Command1", QStringLiteral("File"));
    m_useOs2Delay = checkBox("Check2", QStringLiteral("Use OS/2 delay"), opening.useOs2Delay);
    m_serverPort = textBox("Text6", opening.serverPort);
    m_serverSecurity = new QComboBox(this);
    m_serverSecurity->setObjectName(QStringLiteral("Combo1"));
    // The rows must keep the order of ServerSecurityChoices, since only the row number links the
    // two. A row added, removed or moved here needs the same change there, or OK would store a
    // different security than the one shown.
    m_serverSecurity->addItem(QStringLiteral("None (plain SMTP, usually port 25)"));
    m_serverSecurity->addItem(QStringLiteral("STARTTLS (usually port 587)"));
    m_serverSecurity->addItem(QStringLiteral("TLS from the start (usually port 465)"));
    // A value that is not among the choices gives -1, which leaves the box without a selection;
    // value(-1) in onOkClicked then yields an empty string.
    m_serverSecurity->setCurrentIndex(int(ServerSecurityChoices.indexOf(opening.serverSecurity)));
    m_serverUser = textBox("Text7", opening.serverUser);
    m_proxyHost = textBox("Text8", opening.proxyHost);
    m_proxyPort = textBox("Text9", opening.proxyPort);
    m_serverCaFile = textBox("Text10", opening.serverCaFile);
    // A placeholder shows only while the box is empty and is not part of text(), so an untouched
    // empty box hands over an empty path, not these words.
    m_serverCaFile->setPlaceholderText(QStringLiteral("the system's certificate authorities"));
    m_serverCaFileButton = button("Command2", QStringLiteral("File"));
    // Starting point for the first onSecurityChanged, which needs to know the choice that the port
    // on show belongs to.
    m_shownSecurity = opening.serverSecurity;
    QPushButton* okButton = button("Command5", QStringLiteral("OK"));
    // The other buttons are not auto-default, so Return confirms the dialog even while one of the
    // File buttons has the focus.
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command4");
    // Setting the box from code does not emit clicked, so the path box and its File button are
    // brought in line with the opening state by hand.
    onUseAddressBookClicked();

    auto* layout = new QVBoxLayout(this);
    QLabel* title = label("Label7", QStringLiteral("E-mail options"));
    QFont heading = title->font();
    heading.setBold(true);
    title->setFont(heading);
    layout->addWidget(title);
    layout->addWidget(label(
        "Label6",
        QStringLiteral("If you have access to the Internet, you can directly send messages from "
                       "Nimbrel.  Enter your e-mail address, real name, mail server name, and POP "
                       "account name (if you don't know what these are, ask your system "
                       "administrator or refer to the documentation)."),
        true));

    auto* fields = new QGridLayout;
    fields->addWidget(label("Label3", QStringLiteral("E-mail address")), 0, 0);
    fields->addWidget(m_emailAddress, 0, 1);
    fields->addWidget(label("Label4", QStringLiteral("Real name")), 1, 0);
    fields->addWidget(m_realName, 1, 1);
    fields->addWidget(label("Label5", QStringLiteral("SMTP server name")), 2, 0);
    fields->addWidget(m_serverName, 2, 1);
    fields->addWidget(label("Label8", QStringLiteral("POP account")), 3, 0);
    fields->addWidget(m_popAccount, 3, 1);
    fields->addWidget(label("Label9", QStringLiteral("SMTP port")), 4, 0);
    fields->addWidget(m_serverPort, 4, 1);
    fields->addWidget(label("Label10", QStringLiteral("Security")), 5, 0);
    fields->addWidget(m_serverSecurity, 5, 1);
    fields->addWidget(label("Label11", QStringLiteral("Login name")), 6, 0);
    fields->addWidget(m_serverUser, 6, 1);
    auto* proxy = new QHBoxLayout;
    // The stretch of 1 gives the spare width to the host; the port box keeps its own size.
    proxy->addWidget(m_proxyHost, 1);
    proxy->addWidget(label("Label12", QStringLiteral("port")));
    proxy->addWidget(m_proxyPort);
    fields->addWidget(label("Label13", QStringLiteral("SOCKS5 proxy")), 7, 0);
    fields->addLayout(proxy, 7, 1);
    auto* caFile = new QHBoxLayout;
    caFile->addWidget(m_serverCaFile, 1);
    caFile->addWidget(m_serverCaFileButton);
    fields->addWidget(label("Label15", QStringLiteral("Server CA file")), 8, 0);
    fields->addLayout(caFile, 8, 1);
    layout->addLayout(fields);
    layout->addWidget(label(
        "Label14",
        QStringLiteral("Most providers take mail only with a login, over STARTTLS (port 587) or "
                       "TLS (port 465).  Leave the login name empty to send without one.  The "
                       "password is asked for when mail is sent and kept in the desktop's "
                       "password store, never in the settings file.  A SOCKS5 proxy, such as "
                       "Tor's at 127.0.0.1 port 9050, carries the mail and the remailer list "
                       "fetch and looks up the server names itself, so neither leaves from your "
                       "own address.  Leave it empty to connect directly.  A server whose "
                       "certificate comes from your provider's or company's own certificate "
                       "authority is trusted once the server CA file names that authority's "
                       "certificate (a PEM file)."),
        true));

    auto* addressBook = new QHBoxLayout;
    addressBook->addWidget(m_useAddressBook);
    addressBook->addWidget(m_addressBookPath, 1);
    addressBook->addWidget(m_addressBookFileButton);
    layout->addLayout(addressBook);
    layout->addWidget(label(
        "Label2",
        QStringLiteral("Use address book - If this box is checked, you need to provide the file "
                       "name of an address book.  This is simply a text file with each line "
                       "containing an e-mail address.  These addresses will appear in the To: "
                       "combo list box."),
        true));
    layout->addWidget(m_useOs2Delay);
    layout->addWidget(label(
        "Label1",
        QStringLiteral("Some versions of OS/2 may run the shelled DOS PGP process and Nimbrel "
                       "simultaneously, causing errors.  If this box is checked, Nimbrel will "
                       "pause and display a dialog box to resume when DOS PGP has completed "
                       "processing."),
        true));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(m_useAddressBook, &QCheckBox::clicked, this,
            &MailOptionsDialog::onUseAddressBookClicked);
    connect(m_addressBookFileButton, &QPushButton::clicked, this,
            &MailOptionsDialog::onAddressBookFileClicked);
    connect(m_serverCaFileButton, &QPushButton::clicked, this,
            &MailOptionsDialog::onServerCaFileClicked);
    // Connected only after setCurrentIndex above, so opening the dialog does not count as a change
    // of security and the saved port is shown as it is.
    connect(m_serverSecurity, &QComboBox::currentIndexChanged, this,
            &MailOptionsDialog::onSecurityChanged);
    connect(okButton, &QPushButton::clicked, this, &MailOptionsDialog::onOkClicked);
    // Comes last because the height is taken from the finished layout, with its wrapped
    // explanations; only the width is a set number.
    resize(520, sizeHint().height());
}

void MailOptionsDialog::onUseAddressBookClicked() {
    // Disabling the path box keeps its text. onOkClicked still passes the path on along with the
    // unticked box, so the path is not lost by switching the address book off.
    m_addressBookPath->setEnabled(m_useAddressBook->isChecked());
    m_addressBookFileButton->setEnabled(m_useAddressBook->isChecked());
}

void MailOptionsDialog::onAddressBookFileClicked() {
    FileDialogRequest request;
    // The filter holds a description and a pattern, parted by a bar; the certificate filter
    // further down lists two patterns parted by a semicolon.
    request.filter = QStringLiteral("Text files (*.txt)|*.txt");
    request.fileName = m_addressBookPath->text();
    // No value means that no file was picked, and the path typed so far stays. A picked path only
    // goes into the box; it takes effect with OK.
    if (const std::optional<QString> path = m_prompts.openFileName(request)) {
        m_addressBookPath->setText(*path);
    }
}

// A port still at the old choice's usual one follows the new choice; one typed in stays.
void MailOptionsDialog::onSecurityChanged(int index) {
    const QString security = ServerSecurityChoices.value(index);
    // Needs the old choice as well as the new one, so m_shownSecurity may only be updated
    // afterwards. Going by the usual ports named in the rows, 587 under STARTTLS becomes 465 on a
    // change to TLS, while a typed 2525 stays.
    m_serverPort->setText(PortForSecurityChange(m_serverPort->text(), m_shownSecurity, security));
    m_shownSecurity = security;
}

void MailOptionsDialog::onServerCaFileClicked() {
    FileDialogRequest request;
    request.filter = QStringLiteral("Certificates (*.pem *.crt)|*.pem;*.crt");
    request.fileName = m_serverCaFile->text();
    // Works like the address book picker: without a pick the box is left alone.
    if (const std::optional<QString> path = m_prompts.openFileName(request)) {
        m_serverCaFile->setText(*path);
    }
}

void MailOptionsDialog::onOkClicked() {
    // Every field is filled from its control, whether the user touched it or not. A new option
    // therefore needs a line here as well as one in the constructor, or OK would pass on the
    // default of MailOptionsFields in its place.
    MailOptionsFields fields;
    fields.emailAddress = m_emailAddress->text();
    fields.realName = m_realName->text();
    fields.serverName = m_serverName->text();
    fields.popAccount = m_popAccount->text();
    fields.useAddressBook = m_useAddressBook->isChecked();
    fields.addressBookPath = m_addressBookPath->text();
    fields.useOs2Delay = m_useOs2Delay->isChecked();
    fields.serverPort = m_serverPort->text();
    // Turns the row number back into the value, the reverse of the indexOf call in the
    // constructor.
    fields.serverSecurity = ServerSecurityChoices.value(m_serverSecurity->currentIndex());
    fields.serverUser = m_serverUser->text();
    fields.proxyHost = m_proxyHost->text();
    fields.proxyPort = m_proxyPort->text();
    fields.serverCaFile = m_serverCaFile->text();
    // Runs before accept(), so whoever waits for the dialog to end finds the options already
    // applied.
    ApplyMailOptions(fields, m_state, m_settings);
    accept();
}

}  // namespace nimbrel
