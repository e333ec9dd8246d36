#include "gui/dialogs/TransferOptionsDialog.h"

#include "core/mail/TransferOptions.h"
#include "core/state/AppState.h"
#include "platform/FailureReport.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"
#include "platform/WindowSystem.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

// How often, and how many times, the window list is looked at for the dialog's own window.
constexpr int ListCheckMilliseconds = 50;
// 60 checks at 50 ms apart limit the wait to about three seconds.
constexpr int ListChecks = 60;

}  // namespace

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
        m_mailerButtons[i] = button("Command5", QStringLiteral("?"));
        m_mailerButtons[i]->setProperty("Index", i);
        m_mailerButtons[i]->hide();
        records->addWidget(m_mailerButtons[i], i % 2, i / 2);
        connect(m_mailerButtons[i], &QPushButton::clicked, this, [this, i] { onMailerClicked(i); });
    }
    layout->addLayout(records);

    const TransferOptionsFields opening = TransferOptionsOnOpening(state);
    m_windowTitleBox = new QComboBox(this);
    m_windowTitleBox->setObjectName(QStringLiteral("Combo1"));
    m_windowTitleBox->setEditable(true);
    m_windowTitleBox->setInsertPolicy(QComboBox::NoInsert);
    m_windowTitleBox->setEditText(opening.windowTitle);
    layout->addWidget(label("Label1", QStringLiteral("E-mail application window to transfer to:")));
    layout->addWidget(m_windowTitleBox);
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
    m_scriptBox = textBox("Text7", opening.script);
    layout->addWidget(m_scriptBox);

    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");
    QPushButton* helpButton = button("Command3", QStringLiteral("Help"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(helpButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &TransferOptionsDialog::onOkClicked);
    connect(helpButton, &QPushButton::clicked, this, &TransferOptionsDialog::onHelpClicked);

    m_listAgain = new QTimer(this);
    m_listAgain->setInterval(ListCheckMilliseconds);
    connect(m_listAgain, &QTimer::timeout, this, &TransferOptionsDialog::onListAgainTick);

    LoadMailerList();
    if (m_state.MailerWindowTitle.isEmpty()) {
        proposeMailer();
    }
    resize(640, sizeHint().height());
}

void TransferOptionsDialog::LoadMailerList() {
    // The namespace is needed: the member function of the same name hides the free function that
    // reads the file.
    const MailerList list = nimbrel::LoadMailerList(m_state.ProgramDirectory);
    if (!list.error.isEmpty()) {
        // Without the file the user can still type a mail program's details by hand.
        reportFailure(m_prompts, list.error, QStringLiteral("load"),
                      QStringLiteral("Couldn't load ") + MailerListFileName +
                          QStringLiteral(".  Is it in the same directory as Nimbrel?"));
    }
    // This also runs after a failure. With no records the loop does nothing and every button stays
    // hidden. The records are kept because onMailerClicked looks them up by button index.
    m_records = list.records;
    for (int i = 0; i < int(m_records.size()); ++i) {
        m_mailerButtons[i]->setText(m_records.at(i).name);
        m_mailerButtons[i]->show();
    }
}

// The window list is read when the dialog is shown, and again once the window manager has
// taken the dialog on (a moment later), so that its own title is among them.
void TransferOptionsDialog::showEvent(QShowEvent* event) {
    DialogBase::showEvent(event);
    // A show event can come more than once in a dialog's life, for instance after it was hidden.
    // The flag limits the listing and the timer start to the first one.
    if (!m_windowsListed) {
        m_windowsListed = true;
        ListTopWindows();
        m_listAgain->start();
    }
}

void TransferOptionsDialog::onListAgainTick() {
    // The dialog recognises itself by its native window id rather than by its title, which another
    // window could share.
    const WindowId own = WindowId(winId());
    bool listed = false;
    for (const TopLevelWindow& window : m_windows.topLevelWindows().windows) {
        // The entry counts only once it has a title, since an untitled one would add nothing
        // useful to the list the user sees.
        listed = listed || (window.id == own && !window.title.isEmpty());
    }
    // The counter advances only on ticks that did not find the window. When the limit is reached
    // the list is read again all the same, so a window manager that never reports the dialog only
    // delays the second reading.
    if (listed || ++m_listChecks >= ListChecks) {
        m_listAgain->stop();
        ListTopWindows();
    }
}

void TransferOptionsDialog::ListTopWindows() {
    QString error;
    const QStringList titles = nimbrel::ListTopWindows(m_windows, &error);
    // Adding the first item would replace the typed title with it.
    const QString typed = m_windowTitleBox->currentText();
    // Clearing the box also clears its edit text, so the typed title has to be saved before this
    // and put back after the items are added.
    m_windowTitleBox->clear();
    m_windowTitleBox->addItems(titles);
    m_windowTitleBox->setEditText(typed);
    // An error from reading the windows is shown only as a tooltip, so typing a title by hand is
    // not interrupted. An empty error removes the tooltip of an earlier failure.
    m_windowTitleBox->setToolTip(error);
}

// No mail program is chosen yet: the one that fits this desktop is filled in, for OK to take.
void TransferOptionsDialog::proposeMailer() {
    if (const std::optional<MailerRecord> proposal =
            ProposedMailerRecord(m_records, m_state.Session, nimbrel::ListTopWindows(m_windows))) {
        showRecord(*proposal);
    }
}

void TransferOptionsDialog::onMailerClicked(int index) {
    showRecord(m_records.at(index));
}

void TransferOptionsDialog::showRecord(const MailerRecord& record) {
    TransferOptionsFields fields;
    fields.script = m_scriptBox->text();
    CopyMailerRecord(record, fields);
    m_windowTitleBox->setEditText(fields.windowTitle);
    for (int k = 0; k < int(m_headerBoxes.size()); ++k) {
        m_headerBoxes[k]->setText(fields.headers[k]);
    }
    m_scriptBox->setText(fields.script);
}

void TransferOptionsDialog::onOkClicked() {
    TransferOptionsFields fields;
    // For an editable box currentText() is the text in its edit field, so a typed title counts as
    // much as one chosen from the list.
    fields.windowTitle = m_windowTitleBox->currentText();
    for (int k = 0; k < int(m_headerBoxes.size()); ++k) {
        fields.headers[k] = m_headerBoxes[k]->text();
    }
    fields.script = m_scriptBox->text();
    ApplyTransferOptions(fields, m_state, m_settings, m_message);
    accept();
}

void TransferOptionsDialog::onHelpClicked() {
    // Help opens at this dialog's topic, number 10, in the file in the program directory; the
    // dialog stays open.
    m_help.showHelp(joinPath(m_state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")),
                    HelpCommand::Context, HelpContext);
}

}  // namespace nimbrel
