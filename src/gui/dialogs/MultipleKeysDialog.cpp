/*
 * Collects several user IDs in one text line for a PGP run. List opens a KeyChooserDialog on top
 * and adds its result to the line; OK turns the line into the final key list. Both dialogs use
 * SelectedKeyIds for their result, so the field holds an interim value after List, which this
 * dialog's own OK or Cancel then replaces.
 */
#include "gui/dialogs/MultipleKeysDialog.h"

#include "core/pgp/KeyChoice.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/dialogs/KeyChooserDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

MultipleKeysDialog::MultipleKeysDialog(AppState& state, const MessageModel& message,
                                       Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Encrypt with Multiple Keys")),
      m_state(state),
      m_message(message),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("Form11"));
    QLabel* explanation =
        label("Label1",
              QStringLiteral("You've elected to encrypt your message with multiple keys.  Use "
                             "the List button to select keys or type each full or partial user "
                             "ID, seperated by a space."),
              true);
    m_userIds = textBox("Text1");
    QPushButton* listButton = button("Command3", QStringLiteral("List"));
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_userIds);
    layout->addLayout(buttonRow({listButton}, {okButton, cancelButton}));

    connect(listButton, &QPushButton::clicked, this, &MultipleKeysDialog::onListClicked);
    connect(okButton, &QPushButton::clicked, this, &MultipleKeysDialog::onOkClicked);
    resize(460, sizeHint().height());
}

void MultipleKeysDialog::onListClicked() {
    // No key is missing here, so the chooser's first line stays empty.
    KeyChooserDialog chooser(m_state, m_prompts, this);
    chooser.setFirstCaptionLine(QString());
    chooser.exec();
    // The chooser leaves "null" on Cancel. Without this test that word would be added to the line
    // as if it were a user ID.
    if (m_state.SelectedKeyIds != QLatin1String("null")) {
        // WithListedKey() gets the present text as well as the new key, so IDs already typed or
        // picked can be kept.
        m_userIds->setText(WithListedKey(m_userIds->text(), m_state.SelectedKeyIds));
    }
}

void MultipleKeysDialog::onOkClicked() {
    // The "Encrypt to self" mark is read at this moment from the message, and the own key ID is
    // passed along with it.
    m_state.SelectedKeyIds = MultipleKeyIds(
        m_userIds->text(), m_message.isChecked(QStringLiteral("PGPSelf")), m_state.OwnKeyId);
    // The IDs are for PGP only: To: keeps the address the message (or the remailer hop, or the
    // nym server's request) goes to.
    accept();
}

void MultipleKeysDialog::reject() {
    // Also replaces whatever an earlier use of List left in the field, so the caller sees a
    // cancelled choice and not the last picked key.
    m_state.SelectedKeyIds = QStringLiteral("null");
    DialogBase::reject();
}

}  // namespace nimbrel
