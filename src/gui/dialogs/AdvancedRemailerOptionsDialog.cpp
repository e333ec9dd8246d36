#include "gui/dialogs/AdvancedRemailerOptionsDialog.h"

#include "core/remailers/AdvancedOptions.h"
#include "core/state/AppState.h"
#include "gui/dialogs/ButtonRow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

void showBox(QLineEdit* box, const AdvancedOptionBox& opening) {
    box->setText(opening.text);
    box->setEnabled(opening.enabled);
}

}  // namespace

AdvancedRemailerOptionsDialog::AdvancedRemailerOptionsDialog(AppState& state,
                                                             const MessageModel& message,
                                                             QWidget* parent)
    : DialogBase(parent, QStringLiteral("Advanced Remailer Options")), m_state(state) {
    setObjectName(QStringLiteral("Form10"));
    Text1 = textBox("Text1");
    Text2 = textBox("Text2");
    Text3 = textBox("Text3");
    const AdvancedOptionBoxes opening = AdvancedOptionsOnOpening(state, message);
    showBox(Text1, opening.latentTime);
    showBox(Text2, opening.subject);
    showBox(Text3, opening.cutmarks);
    QPushButton* Command5 = button("Command5", QStringLiteral("OK"));
    Command5->setDefault(true);
    QPushButton* Command4 = cancelButton("Command4");

    // Each caption with its box, and the explanation below them.
    auto* fields = new QFormLayout;
    fields->addRow(label("Label1", QStringLiteral("Latent time:")), Text1);
    fields->addRow(label(
        "Label4",
        QStringLiteral("Amount of time for the remailer to delay sending.  (17:00 would delay "
                       "sending until 5:00 PM local time. +12:00 would delay sending 12 hours.  "
                       "Times can be delayed up to 24:00 hours.)"),
        true));
    fields->addRow(label("Label2", QStringLiteral("Subject:")), Text2);
    fields->addRow(label("Label5",
                         QStringLiteral("This will be inserted on the Subject: line when the mail "
                                        "reaches its final destination."),
                         true));
    fields->addRow(label("Label3", QStringLiteral("Cutmarks:")), Text3);
    fields->addRow(label(
        "Label6",
        QStringLiteral("Any line starting with these characters (and all subsequent lines) will "
                       "be stripped from the message.  This is handy for removing sigs.  Don't "
                       "use '--' if you are sending encrypted PGP text."),
        true));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttonRow({}, {Command5, Command4}));

    connect(Command5, &QPushButton::clicked, this, &AdvancedRemailerOptionsDialog::Command5_Click);
    resize(480, sizeHint().height());
}

void AdvancedRemailerOptionsDialog::Command5_Click() {
    ApplyAdvancedOptions(
        m_state,
        {.latentTime = {Text1->text()}, .subject = {Text2->text()}, .cutmarks = {Text3->text()}});
    accept();
}

void AdvancedRemailerOptionsDialog::reject() {
    m_state.LatentTime = QStringLiteral("zip");
    DialogBase::reject();
}

}  // namespace nimbrel
