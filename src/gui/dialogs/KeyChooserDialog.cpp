#include "gui/dialogs/KeyChooserDialog.h"

#include "core/pgp/KeyChoice.h"
#include "core/state/AppState.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/FailureReport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

KeyChooserDialog::KeyChooserDialog(AppState& state, Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Select User ID")), m_state(state) {
    setObjectName(QStringLiteral("Form8"));
    Label2 = label(
        "Label2",
        QStringLiteral("Couldn't find the key for ") + state.SelectedKeyIds + QLatin1Char('.'),
        true);
    Label1 =
        label("Label1", QStringLiteral("Select the User ID to encrypt the message with."), true);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    QPushButton* Command2 = cancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addWidget(List1);
    layout->addLayout(buttonRow({}, {Command1, Command2}));

    connect(Command1, &QPushButton::clicked, this, &KeyChooserDialog::Command1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &KeyChooserDialog::List1_DblClick);
    fillList(prompts);
    resize(460, 320);
}

void KeyChooserDialog::setCaptionLines(const QString& firstLine, const QString& secondLine) {
    setFirstCaptionLine(firstLine);
    Label1->setText(secondLine);
}

void KeyChooserDialog::setFirstCaptionLine(const QString& firstLine) {
    Label2->setText(firstLine);
}

void KeyChooserDialog::fillList(Prompts& prompts) {
    try {
        List1->addItems(KeyChooserEntries(m_state.ProgramDirectory));
    } catch (const RuntimeFailure& failure) {
        reportFailure(prompts, failure.description(), QStringLiteral("Key processing"),
                      QStringLiteral("Could not complete this operation."));
    }
}

void KeyChooserDialog::Command1_Click() {
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    m_state.SelectedKeyIds = selected.isEmpty() ? QString() : selected.first()->text();
    accept();
}

void KeyChooserDialog::List1_DblClick(QListWidgetItem* entry) {
    m_state.SelectedKeyIds = AddressOfUserId(entry->text());
    accept();
}

void KeyChooserDialog::reject() {
    m_state.SelectedKeyIds = QStringLiteral("null");
    DialogBase::reject();
}

}  // namespace nimbrel
