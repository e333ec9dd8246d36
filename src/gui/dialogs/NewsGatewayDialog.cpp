/*
 * Lets the user pick a mail-to-news gateway and adds it to the message's To: text. The gateway
 * list is read once, in the constructor, and supplies both the date line and the rows. OK changes
 * the message and leaves the news route alone; cancelling leaves To: alone and sets the route back
 * to none, in the menu marks and in the state.
 */
#include "gui/dialogs/NewsGatewayDialog.h"

#include "core/remailers/GatewayList.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/dialogs/ListChoice.h"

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
    QLabel* explanation =
        label("Label1",
              QStringLiteral("Select the e-mail to USENET newsgroup gateway you'd like to use.  "
                             "Remember, you need to specify an anonymous remailer for the post to "
                             "appear anonymously."),
              true);
    QLabel* dateLine = label("Label2", QStringLiteral("last updated: ") + gateways.dateLine);
    m_gatewayList = new QListWidget(this);
    m_gatewayList->setObjectName(QStringLiteral("List1"));
    // Fixed pitch keeps any columns within the entries lined up.
    m_gatewayList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_gatewayList->addItems(gateways.entries);
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(dateLine);
    layout->addWidget(m_gatewayList);
    layout->addLayout(buttonRow({}, {okButton, cancelButton}));

    connect(okButton, &QPushButton::clicked, this, &NewsGatewayDialog::onOkClicked);
    // Has to follow addItems(), because it selects the first row of the list as it stands.
    requireListChoice(m_gatewayList, okButton);
    resize(480, 320);
}

void NewsGatewayDialog::onOkClicked() {
    const QList<QListWidgetItem*> selected = m_gatewayList->selectedItems();
    // first() must not be called on an empty list, so with no selection To: keeps its text.
    if (!selected.isEmpty()) {
        // The entry goes after the existing text, so addresses already in To: are kept.
        m_message.setToText(m_message.toText() + selected.first()->text());
    }
    accept();
}

void NewsGatewayDialog::reject() {
    // The two menu marks and NewsPostType describe the same choice, so they change together;
    // otherwise the menu would show one route and the state hold another.
    m_message.setChecked(QStringLiteral("USENETGate"), false);
    m_message.setChecked(QStringLiteral("USENETNone"), true);
    m_state.NewsPostType = NewsNone;
    DialogBase::reject();
}

}  // namespace nimbrel
