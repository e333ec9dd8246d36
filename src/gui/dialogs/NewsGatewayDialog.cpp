#include "gui/dialogs/NewsGatewayDialog.h"

#include "core/remailers/GatewayList.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

NewsGatewayDialog::NewsGatewayDialog(AppState& state, MessageModel& message, QWidget* parent)
    : DialogBase(parent, QStringLiteral("USENET Gateways")), m_state(state), m_message(message) {
    setObjectName(QStringLiteral("Form9"));
    const GatewayList gateways = ReadGatewayList(state.ProgramDirectory);
    QLabel* Label1 =
        label("Label1",
              QStringLiteral("Select the e-mail to USENET newsgroup gateway you'd like to use.  "
                             "Remember, you need to specify an anonymous remailer for the post to "
                             "appear anonymously."),
              true);
    QLabel* Label2 = label("Label2", QStringLiteral("last updated: ") + gateways.dateLine);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List1->addItems(gateways.entries);
    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    QPushButton* Command2 = cancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(List1);
    layout->addLayout(buttonRow({}, {Command1, Command2}));

    connect(Command1, &QPushButton::clicked, this, &NewsGatewayDialog::Command1_Click);
    resize(480, 320);
}

void NewsGatewayDialog::Command1_Click() {
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (!selected.isEmpty()) {
        m_message.setToText(m_message.toText() + selected.first()->text());
    }
    accept();
}

void NewsGatewayDialog::reject() {
    m_message.setChecked(QStringLiteral("USENETGate"), false);
    m_message.setChecked(QStringLiteral("USENETNone"), true);
    m_state.NewsPostType = NewsNone;
    DialogBase::reject();
}

}  // namespace nimbrel
