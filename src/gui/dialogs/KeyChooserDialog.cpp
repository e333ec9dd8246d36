/*
 * Lets the user pick one user ID and passes it back through SelectedKeyIds in the shared state.
 * That field works both ways: the constructor reads the sought key from it for the caption, and
 * OK, a double click or a cancel overwrites it with the result. A caller that still needs the
 * sought key has to keep its own copy before a choice is made. KeyForRemailerLayer decides whether
 * a row is proposed and whether the remailer note shows.
 */
#include "gui/dialogs/KeyChooserDialog.h"

#include "core/pgp/KeyChoice.h"
#include "core/state/AppState.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/dialogs/ListChoice.h"
#include "platform/FailureReport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

KeyChooserDialog::KeyChooserDialog(AppState& state, Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Select User ID")), m_state(state) {
    setObjectName(QStringLiteral("Form8"));
    m_firstCaption = label(
        "Label2",
        QStringLiteral("Couldn't find the key for ") + state.SelectedKeyIds + QLatin1Char('.'),
        true);
    m_secondCaption =
        label("Label1", QStringLiteral("Select the User ID to encrypt the message with."), true);
    m_userIdList = new QListWidget(this);
    m_userIdList->setObjectName(QStringLiteral("List1"));
    m_emptyKeyList = label("Label3",
                           QStringLiteral("Your public key list holds no keys.  To add one, paste "
                                          "the key into the message and choose \"Add key from "
                                          "message\" in the PGP menu, or add it to PGP's key ring "
                                          "and choose \"Update public key ring\"."),
                           true);
    m_remailerKeyNote = label(
        "Label4",
        QStringLiteral("Only the remailer's own key lets it read this layer: encrypted to any "
                       "other key, your own included, the message is lost at that remailer.  To "
                       "get the remailer's key, use Remailers > \"Update statistics...\" with a "
                       "key ring address, or paste the key into the message and choose PGP > "
                       "\"Add key from message\"; or cancel."),
        true);
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_firstCaption);
    layout->addWidget(m_secondCaption);
    layout->addWidget(m_userIdList);
    layout->addWidget(m_emptyKeyList);
    layout->addWidget(m_remailerKeyNote);
    layout->addLayout(buttonRow({}, {okButton, cancelButton}));

    connect(okButton, &QPushButton::clicked, this, &KeyChooserDialog::onOkClicked);
    connect(m_userIdList, &QListWidget::itemDoubleClicked, this,
            &KeyChooserDialog::onUserIdDoubleClicked);
    // The list has to be filled before the next steps: requireListChoice can only preselect a row
    // that exists, and the empty-list note goes by the row count.
    fillList(prompts);
    // For a remailer's layer any key proposed would be a wrong one; OK waits for a choice.
    requireListChoice(m_userIdList, okButton, !state.KeyForRemailerLayer);
    m_emptyKeyList->setVisible(m_userIdList->count() == 0);
    m_remailerKeyNote->setVisible(state.KeyForRemailerLayer);
    resize(460, 320);
}

// Replaces the "Couldn't find the key" wording of the constructor; the list and the selection stay
// as they are.
void KeyChooserDialog::setCaptionLines(const QString& firstLine, const QString& secondLine) {
    setFirstCaptionLine(firstLine);
    m_secondCaption->setText(secondLine);
}

void KeyChooserDialog::setFirstCaptionLine(const QString& firstLine) {
    m_firstCaption->setText(firstLine);
}

void KeyChooserDialog::fillList(Prompts& prompts) {
    try {
        // If KeyChooserEntries throws, addItems is not reached and the list stays empty. The
        // failure is reported and the constructor carries on, so the dialog still opens, with OK
        // disabled.
        m_userIdList->addItems(KeyChooserEntries(m_state.ProgramDirectory));
    } catch (const RuntimeFailure& failure) {
        reportFailure(prompts, failure.description(), QStringLiteral("Key processing"),
                      QStringLiteral("Could not complete this operation."));
    }
}

void KeyChooserDialog::onOkClicked() {
    const QList<QListWidgetItem*> selected = m_userIdList->selectedItems();
    if (selected.isEmpty()) {
        return;  // OK is disabled then; an empty user ID would only make PGP fail
    }
    // Set before accept(), so the result is in place when the dialog ends.
    m_state.SelectedKeyIds = selected.first()->text();
    accept();
}

// Takes the clicked entry itself rather than the selection, and passes on what AddressOfUserId
// makes of it, whereas OK hands over the text of the row unchanged.
void KeyChooserDialog::onUserIdDoubleClicked(QListWidgetItem* entry) {
    m_state.SelectedKeyIds = AddressOfUserId(entry->text());
    accept();
}

void KeyChooserDialog::reject() {
    // The word "null", not an empty string, marks a cancelled choice, so callers have to compare
    // with it. It is written before the base class decides whether the dialog may close; if Cancel
    // is disabled the dialog stays open, and a later OK or double click replaces the word.
    m_state.SelectedKeyIds = QStringLiteral("null");
    DialogBase::reject();
}

}  // namespace nimbrel
