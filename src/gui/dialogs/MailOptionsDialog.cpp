#include "gui/dialogs/MailOptionsDialog.h"

#include "core/mail/MailOptions.h"
#include "platform/Prompts.h"

#include <QCheckBox>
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
    Text2 = textBox("Text2", opening.emailAddress);
    Text3 = textBox("Text3", opening.realName);
    Text4 = textBox("Text4", opening.serverName);
    Text5 = textBox("Text5", opening.popAccount);
    Check1 = checkBox("Check1", QStringLiteral("Use address book"), opening.useAddressBook);
    Text1 = textBox("Text1", opening.addressBookPath);
    Command1 = button("Command1", QStringLiteral("File"));
    Check2 = checkBox("Check2", QStringLiteral("Use OS/2 delay"), opening.useOs2Delay);
    QPushButton* Command5 = button("Command5", QStringLiteral("OK"));
    Command5->setDefault(true);
    QPushButton* Command4 = cancelButton("Command4");
    Check1_Click();

    auto* layout = new QVBoxLayout(this);
    QLabel* Label7 = label("Label7", QStringLiteral("E-mail options"));
    QFont heading = Label7->font();
    heading.setBold(true);
    Label7->setFont(heading);
    layout->addWidget(Label7);
    layout->addWidget(label(
        "Label6",
        QStringLiteral("If you have access to the Internet, you can directly send messages from "
                       "Nimbrel.  Enter your e-mail address, real name, mail server name, and POP "
                       "account name (if you don't know what these are, ask your system "
                       "administrator or refer to the documentation)."),
        true));

    auto* fields = new QGridLayout;
    fields->addWidget(label("Label3", QStringLiteral("E-mail address")), 0, 0);
    fields->addWidget(Text2, 0, 1);
    fields->addWidget(label("Label4", QStringLiteral("Real name")), 1, 0);
    fields->addWidget(Text3, 1, 1);
    fields->addWidget(label("Label5", QStringLiteral("SMTP server name")), 2, 0);
    fields->addWidget(Text4, 2, 1);
    fields->addWidget(label("Label8", QStringLiteral("POP account")), 3, 0);
    fields->addWidget(Text5, 3, 1);
    layout->addLayout(fields);

    auto* addressBook = new QHBoxLayout;
    addressBook->addWidget(Check1);
    addressBook->addWidget(Text1, 1);
    addressBook->addWidget(Command1);
    layout->addLayout(addressBook);
    layout->addWidget(label(
        "Label2",
        QStringLiteral("Use address book - If this box is checked, you need to provide the file "
                       "name of an address book.  This is simply a text file with each line "
                       "containing an e-mail address.  These addresses will appear in the To: "
                       "combo list box."),
        true));
    layout->addWidget(Check2);
    layout->addWidget(label(
        "Label1",
        QStringLiteral("Some versions of OS/2 may run the shelled DOS PGP process and Nimbrel "
                       "simultaneously, causing errors.  If this box is checked, Nimbrel will "
                       "pause and display a dialog box to resume when DOS PGP has completed "
                       "processing."),
        true));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command5);
    buttons->addWidget(Command4);
    layout->addLayout(buttons);

    connect(Check1, &QCheckBox::clicked, this, &MailOptionsDialog::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &MailOptionsDialog::Command1_Click);
    connect(Command5, &QPushButton::clicked, this, &MailOptionsDialog::Command5_Click);
    resize(520, sizeHint().height());
}

void MailOptionsDialog::Check1_Click() {
    Text1->setEnabled(Check1->isChecked());
    Command1->setEnabled(Check1->isChecked());
}

void MailOptionsDialog::Command1_Click() {
    FileDialogRequest request;
    request.filter = QStringLiteral("Text files (*.txt)|*.txt");
    request.fileName = Text1->text();
    if (const std::optional<QString> path = m_prompts.openFileName(request)) {
        Text1->setText(*path);
    }
}

void MailOptionsDialog::Command5_Click() {
    MailOptionsFields fields;
    fields.emailAddress = Text2->text();
    fields.realName = Text3->text();
    fields.serverName = Text4->text();
    fields.popAccount = Text5->text();
    fields.useAddressBook = Check1->isChecked();
    fields.addressBookPath = Text1->text();
    fields.useOs2Delay = Check2->isChecked();
    ApplyMailOptions(fields, m_state, m_settings);
    accept();
}

}  // namespace nimbrel
