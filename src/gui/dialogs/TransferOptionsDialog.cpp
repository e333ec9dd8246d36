#include "gui/dialogs/TransferOptionsDialog.h"

#include "core/mail/TransferOptions.h"
#include "core/state/AppState.h"
#include "platform/FailureReport.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

TransferOptionsDialog::TransferOptionsDialog(AppState& state, SettingsStore& settings,
                                             Prompts& prompts, MessageModel& message,
                                             WindowSystem& windows, HelpViewer& help,
                                             QWidget* parent)
    : DialogBase(parent, QStringLiteral("E-mail Transfer Options")),
      m_state(state),
      m_settings(settings),
      m_prompts(prompts),
      m_message(message),
      m_windows(windows),
      m_help(help) {
    setObjectName(QStringLiteral("Form5"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label("Label9",
                            QStringLiteral("Choose an e-mail application to automatically \"fill "
                                           "in the blanks,\" or if your application isn't "
                                           "listed, enter information about it."),
                            true));

    // Two rows of six: button i in column i / 2, row i % 2.
    auto* records = new QGridLayout;
    for (int i = 0; i < MailerButtonCount; ++i) {
        Command5[i] = button("Command5", QStringLiteral("?"));
        Command5[i]->setProperty("Index", i);
        Command5[i]->hide();
        records->addWidget(Command5[i], i % 2, i / 2);
        connect(Command5[i], &QPushButton::clicked, this, [this, i] { Command5_Click(i); });
    }
    layout->addLayout(records);

    const TransferOptionsFields opening = TransferOptionsOnOpening(state);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(opening.windowTitle);
    layout->addWidget(label("Label1", QStringLiteral("E-mail application window to transfer to:")));
    layout->addWidget(Combo1);
    layout->addWidget(label(
        "Label10",
        QStringLiteral("Make sure the e-mail application is running.  Choose the name of the "
                       "e-mail application from the list.  (The list contains names of all of "
                       "running applications and top-level windows.  Use common sense to select "
                       "the one that matches your e-mailer.)"),
        true));

    layout->addWidget(label("Label2", QStringLiteral("E-mail headers:")));
    layout->addWidget(label(
        "Label11",
        QStringLiteral("Enter the headers in your e-mail software as they appear in tab order "
                       "(To:, Subject:, etc.).  If the cursor skips a header when you press TAB "
                       "(i.e. From:), don't enter that header.  Leave any unused headers blank."),
        true));
    auto* headers = new QGridLayout;
    static const char* const headerLabels[] = {"Label3", "Label4", "Label5",
                                               "Label6", "Label7", "Label8"};
    static const char* const headerBoxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};
    for (int k = 0; k < int(m_headerBoxes.size()); ++k) {
        m_headerBoxes[k] = textBox(headerBoxes[k], opening.headers[k]);
        // Three pairs to a row keeps the dialog short.
        headers->addWidget(label(headerLabels[k], QStringLiteral("Header %1").arg(k + 1)), k / 3,
                           2 * (k % 3));
        headers->addWidget(m_headerBoxes[k], k / 3, 2 * (k % 3) + 1);
    }
    layout->addLayout(headers);

    layout->addWidget(label(
        "Label12",
        QStringLiteral("Some applications may not sequentially tab through headers.  In this "
                       "case, you'll need to use a script to define tab order.  Click on Help for "
                       "more information."),
        true));
    Text7 = textBox("Text7", opening.script);
    layout->addWidget(Text7);

    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    QPushButton* Command2 = cancelButton("Command2");
    QPushButton* Command3 = button("Command3", QStringLiteral("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &TransferOptionsDialog::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &TransferOptionsDialog::Command3_Click);

    LoadMailerList();
    resize(640, sizeHint().height());
}

void TransferOptionsDialog::LoadMailerList() {
    const MailerList list = nimbrel::LoadMailerList(m_state.ProgramDirectory);
    if (!list.error.isEmpty()) {
        // Without the file the user can still type a mail program's details by hand.
        reportFailure(m_prompts, list.error, QStringLiteral("load"),
                      QStringLiteral("Couldn't load ") + MailerListFileName +
                          QStringLiteral(".  Is it in the same directory as Nimbrel?"));
    }
    m_records = list.records;
    for (int i = 0; i < int(m_records.size()); ++i) {
        Command5[i]->setText(m_records.at(i).name);
        Command5[i]->show();
    }
}

// The window list is read once the dialog is on the screen, so its own title is among them.
void TransferOptionsDialog::showEvent(QShowEvent* event) {
    DialogBase::showEvent(event);
    if (!m_windowsListed) {
        m_windowsListed = true;
        ListTopWindows();
    }
}

void TransferOptionsDialog::ListTopWindows() {
    QString error;
    const QStringList titles = nimbrel::ListTopWindows(m_windows, &error);
    // Adding the first item would replace the typed title with it.
    const QString typed = Combo1->currentText();
    Combo1->addItems(titles);
    Combo1->setEditText(typed);
    Combo1->setToolTip(error);
}

void TransferOptionsDialog::Command5_Click(int index) {
    TransferOptionsFields fields;
    CopyMailerRecord(m_records.at(index), fields);
    Combo1->setEditText(fields.windowTitle);
    for (int k = 0; k < int(m_headerBoxes.size()); ++k) {
        m_headerBoxes[k]->setText(fields.headers[k]);
    }
}

void TransferOptionsDialog::Command1_Click() {
    TransferOptionsFields fields;
    fields.windowTitle = Combo1->currentText();
    for (int k = 0; k < int(m_headerBoxes.size()); ++k) {
        fields.headers[k] = m_headerBoxes[k]->text();
    }
    fields.script = Text7->text();
    ApplyTransferOptions(fields, m_state, m_settings, m_message);
    accept();
}

void TransferOptionsDialog::Command3_Click() {
    m_help.showHelp(joinPath(m_state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")),
                    HelpCommand::Context, HelpContext);
}

}  // namespace nimbrel
