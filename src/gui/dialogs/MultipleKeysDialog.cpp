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

MultipleKeysDialog::MultipleKeysDialog(AppState& state, MessageModel& message, Prompts& prompts,
                                       QWidget* parent)
    : DialogBase(parent, QStringLiteral("Encrypt with Multiple Keys")),
      m_state(state),
      m_message(message),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("Form11"));
    QLabel* Label1 =
        label("Label1",
              QStringLiteral("You've elected to encrypt your message with multiple keys.  Use "
                             "the List button to select keys or type each full or partial user "
                             "ID, seperated by a space."),
              true);
    Text1 = textBox("Text1");
    QPushButton* Command3 = button("Command3", QStringLiteral("List"));
    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    QPushButton* Command2 = cancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttonRow({Command3}, {Command1, Command2}));

    connect(Command3, &QPushButton::clicked, this, &MultipleKeysDialog::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &MultipleKeysDialog::Command1_Click);
    resize(460, sizeHint().height());
}

void MultipleKeysDialog::Command3_Click() {
    // No key is missing here, so the chooser's first line stays empty.
    KeyChooserDialog chooser(m_state, m_prompts, this);
    chooser.setFirstCaptionLine(QString());
    chooser.exec();
    if (m_state.SelectedKeyIds != QLatin1String("null")) {
        Text1->setText(WithListedKey(Text1->text(), m_state.SelectedKeyIds));
    }
}

void MultipleKeysDialog::Command1_Click() {
    m_state.SelectedKeyIds = MultipleKeyIds(
        Text1->text(), m_message.isChecked(QStringLiteral("PGPSelf")), m_state.OwnKeyId);
    m_message.setToText(m_state.SelectedKeyIds);
    accept();
}

void MultipleKeysDialog::reject() {
    m_state.SelectedKeyIds = QStringLiteral("null");
    DialogBase::reject();
}

}  // namespace nimbrel
