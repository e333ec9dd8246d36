/*
 * Builds the PGP options form, fills it from the program state and hands the edited values to
 * ApplyPgpOptions on OK. The constructor lays everything out but keeps the secret key controls
 * hidden until offerOwnKeys supplies the function that lists keys. From then on listOwnKeys
 * refreshes the note and the list, and choosing an entry copies it into the user ID box, which is
 * the only field OK reads for the ID. As notes and lists change the height needed, fitToContents
 * runs on every show and after each listing in a visible dialog.
 */
#include "gui/dialogs/PgpOptionsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace nimbrel {

// m_opening keeps the values from before any editing, and onOkClicked passes it on beside the
// edited ones. The path box is filled from ProposedPgpPath instead of from m_opening.
PgpOptionsDialog::PgpOptionsDialog(AppState& state, SettingsStore& settings, MessageModel& message,
                                   QWidget* parent)
    : DialogBase(parent, QStringLiteral("PGP Options")),
      m_state(state),
      m_settings(settings),
      m_message(message),
      m_opening(PgpOptionsOnOpening(state)) {
    setObjectName(QStringLiteral("Form6"));
    m_pgpPath = textBox("Text1", ProposedPgpPath(state));
    m_userId = textBox("Text2", m_opening.userId);
    m_tempFile = textBox("Text3", m_opening.tempFile);
    m_viaCrypt = checkBox("Check1", QStringLiteral("Use commercial ViaCrypt for Windows"),
                          m_opening.viaCrypt);
    QPushButton* okButton = button("Command2", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command1");

    m_ownKeysNote = label("Label8", QString(), true);
    m_ownKeys = new QListWidget(this);
    m_ownKeys->setObjectName(QStringLiteral("List1"));
    // Five text lines at most; a longer list scrolls instead of stretching the dialog.
    m_ownKeys->setMaximumHeight(5 * m_ownKeys->fontMetrics().height());
    m_lookAgain = button("Command3", QStringLiteral("Look again"));
    for (QWidget* offer : std::initializer_list<QWidget*>{m_ownKeysNote, m_ownKeys, m_lookAgain}) {
        offer->hide();
    }

    auto* fields = new QGridLayout;
    int row = 0;
    // Each call takes two grid rows, with the help under its box, and moves row on by reference,
    // so the order of calls is the order on screen. The path gets rows 0 and 1, the user ID 2 and
    // 3, the key controls 4 to 6, the temp file 7 and 8.
    const auto addField = [&](QLabel* caption, QLineEdit* box, QLabel* help) {
        fields->addWidget(caption, row, 0);
        fields->addWidget(box, row, 1);
        fields->addWidget(help, row + 1, 1);
        row += 2;
    };
    addField(label("Label1", QStringLiteral("PGP path:")), m_pgpPath,
             label("Label6",
                   QStringLiteral("Full path to the PGP directory.  This is set automatically if "
                                  "you have installed PGP correctly."),
                   true));
    addField(label("Label2", QStringLiteral("PGP user ID:")), m_userId,
             label("Label3",
                   QStringLiteral("Your personal user ID.  i.e. Jane Doe <jane.doe@example.org>"),
                   true));
    // The note may hold a command to copy: it has the dialog's whole width, and can be selected.
    m_ownKeysNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fields->addWidget(m_ownKeysNote, row++, 0, 1, 2);
    fields->addWidget(m_ownKeys, row++, 1);
    fields->addWidget(m_lookAgain, row++, 1, Qt::AlignRight);
    addField(label("Label5", QStringLiteral("Temporary file name:")), m_tempFile,
             label("Label4",
                   QStringLiteral("The temp file Nimbrel uses for encrypting/decrypting text from "
                                  "the clipboard.  Don't enter an extension.  If you don't specify "
                                  "a path, temp files will be written to the PGP directory."),
                   true));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(label(
        "Label9",
        QStringLiteral("NOTE: The public and secret key rings in the PGP directory will be used.  "
                       "If you want to use key rings from a disk or other directory, specify them "
                       "in the CONFIG.TXT file that comes with PGP."),
        true));
    layout->addWidget(m_viaCrypt);
    layout->addWidget(
        label("Label7",
              QStringLiteral(
                  "Check this box if you are using ViaCrypt's commercial Windows version of PGP."),
              true));
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &PgpOptionsDialog::onOkClicked);
    // The entry is null when the list loses its current item, as on clearing; the box then stays
    // as it is.
    const auto useOwnKey = [this](const QListWidgetItem* entry) {
        if (entry != nullptr) {
            m_userId->setText(entry->text());
        }
    };
    connect(m_ownKeys, &QListWidget::currentItemChanged, this, useOwnKey);
    // Clicking the entry that is already current changes nothing in the list, so only this signal
    // puts its ID back after the user has typed over the box.
    connect(m_ownKeys, &QListWidget::itemClicked, this, useOwnKey);
    connect(m_lookAgain, &QPushButton::clicked, this, &PgpOptionsDialog::listOwnKeys);
    resize(520, sizeHint().height());
}

// The lister must be stored before listOwnKeys runs, since calling an empty std::function throws.
// "Look again" stays hidden until this point for the same reason.
void PgpOptionsDialog::offerOwnKeys(OwnKeyLister lister) {
    m_ownKeyLister = std::move(lister);
    for (QWidget* offer : std::initializer_list<QWidget*>{m_ownKeysNote, m_ownKeys, m_lookAgain}) {
        offer->show();
    }
    listOwnKeys();
}

// Keys offered before the dialog is shown are fitted here, because listOwnKeys resizes only a
// visible dialog.
void PgpOptionsDialog::showEvent(QShowEvent* event) {
    fitToContents();
    DialogBase::showEvent(event);
}

// The wrapped explanations need their full height at the dialog's width, also with what is
// added after it was made (the offered keys, a first run's note, a longer note after "Look
// again"). Where the screen is too low for that, the dialog first takes the screen's width,
// since wider lines need fewer of them; it never grows past the screen.
void PgpOptionsDialog::fitToContents() {
    const QRect area = screen()->availableGeometry();
    // The frame's share is taken off because resize() counts without it: a 1040 pixel area and a
    // 40 pixel title bar leave 1000.
    const QSize frame = frameGeometry().size() - size();
    const int highest = area.height() - frame.height();
    int fitWidth = width();
    if (heightForWidth(fitWidth) > highest) {
        fitWidth = std::max(fitWidth, area.width() - frame.width());
    }
    // The dialog grows to the needed height but does not shrink below its present one; the screen
    // limit is applied last and wins.
    resize(fitWidth, std::min(std::max(height(), heightForWidth(fitWidth)), highest));
    if (isVisible()) {
        QRect placed = frameGeometry();
        // The outer max keeps the left edge on screen even if the frame is too wide. In an area
        // from 0 to 1920, a 536 wide frame at 1500 moves to 1384.
        placed.moveLeft(std::max(
            area.left(), std::min(placed.left(), area.x() + area.width() - placed.width())));
        placed.moveTop(std::max(
            area.top(), std::min(placed.top(), area.y() + area.height() - placed.height())));
        move(placed.topLeft());
    }
}

void PgpOptionsDialog::listOwnKeys() {
    const OwnKeyList keys = m_ownKeyLister(m_pgpPath->text());
    m_ownKeysNote->setText(OwnKeyListNote(keys));
    // The user ID box keeps what it holds until the user chooses.
    const QString userId = m_userId->text();
    m_ownKeys->clear();
    m_ownKeys->addItems(keys.userIds);
    // Refilling the list can change its current item and so write to the box through useOwnKey;
    // this restores the text saved above.
    m_userId->setText(userId);
    m_ownKeys->setVisible(!keys.userIds.isEmpty());
    // Selecting the first row fills the empty box through the currentItemChanged connection.
    if (userId.isEmpty() && !keys.userIds.isEmpty()) {
        m_ownKeys->setCurrentRow(0);
    }
    if (isVisible()) {
        fitToContents();
    }
}

void PgpOptionsDialog::onOkClicked() {
    const PgpOptionsFields fields{m_pgpPath->text(), m_userId->text(), m_tempFile->text(),
                                  m_viaCrypt->isChecked()};
    ApplyPgpOptions(fields, m_opening, !cancelEnabled(), m_state, m_settings, m_message);
    accept();
}

}  // namespace nimbrel
