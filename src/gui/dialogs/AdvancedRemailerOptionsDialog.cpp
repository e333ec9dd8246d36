/*
 * Lets the user edit the latent time, subject and cutmarks options. The constructor fills the
 * three boxes from AdvancedOptionsOnOpening, which also says which of them are enabled. OK has the
 * latent time checked by LatentTimeRefusal first: a refusal is shown in the dialog, which stays
 * open, and otherwise the boxes go back as text and enabled flag to ApplyAdvancedOptions. This
 * code hands no edit to the state before that.
 */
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

// The state is kept by reference for onOkClicked and so must outlive the dialog; the message is
// needed only here, for the opening values.
AdvancedRemailerOptionsDialog::AdvancedRemailerOptionsDialog(AppState& state,
                                                             const MessageModel& message,
                                                             QWidget* parent)
    : DialogBase(parent, QStringLiteral("Advanced Remailer Options")), m_state(state) {
    setObjectName(QStringLiteral("Form10"));
    m_latentTime = textBox("Text1");
    m_subject = textBox("Text2");
    m_cutmarks = textBox("Text3");
    const AdvancedOptionBoxes opening = AdvancedOptionsOnOpening(state, message);
    showBox(m_latentTime, opening.latentTime);
    showBox(m_subject, opening.subject);
    showBox(m_cutmarks, opening.cutmarks);
    QPushButton* okButton = button("Command5", QStringLiteral("OK"));
    // As the default button, OK is also what Enter in one of the boxes presses.
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command4");

    // Each caption with its box, and the explanation below them.
    auto* fields = new QFormLayout;
    fields->addRow(label("Label1", QStringLiteral("Latent time:")), m_latentTime);
    fields->addRow(label(
        "Label4",
        QStringLiteral("Amount of time for the remailer to delay sending.  (17:00 would delay "
                       "sending until 5:00 PM local time. +12:00 would delay sending 12 hours.  "
                       "Times can be delayed up to 24:00 hours.)"),
        true));
    // This label starts empty and hidden, and onOkClicked fills and shows it below the latent
    // time's explanation when that time is refused.
    m_latentRefusal = label("LatentTimeRefusal", QString(), true);
    m_latentRefusal->hide();
    fields->addRow(m_latentRefusal);
    fields->addRow(label("Label2", QStringLiteral("Subject:")), m_subject);
    fields->addRow(label("Label5",
                         QStringLiteral("This will be inserted on the Subject: line when the mail "
                                        "reaches its final destination."),
                         true));
    fields->addRow(label("Label3", QStringLiteral("Cutmarks:")), m_cutmarks);
    fields->addRow(label(
        "Label6",
        QStringLiteral("Any line starting with these characters (and all subsequent lines) will "
                       "be stripped from the message.  This is handy for removing sigs.  Don't "
                       "use '--' if you are sending encrypted PGP text."),
        true));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttonRow({}, {okButton, cancelButton}));

    connect(okButton, &QPushButton::clicked, this, &AdvancedRemailerOptionsDialog::onOkClicked);
    // The height comes from the filled layout, so this has to follow the rows and buttons.
    resize(480, sizeHint().height());
}

void AdvancedRemailerOptionsDialog::onOkClicked() {
    // A disabled box is not checked: the user could not correct its text, and a refusal would
    // block OK for good.
    if (m_latentTime->isEnabled()) {
        const QString refusal = LatentTimeRefusal(m_latentTime->text());
        // An empty refusal means the time is accepted.
        if (!refusal.isEmpty()) {
            m_latentRefusal->setText(refusal);
            m_latentRefusal->show();
            m_latentTime->setFocus();
            // With the refused time selected, the next typing replaces it.
            m_latentTime->selectAll();
            return;
        }
    }
    // The reverse of showBox: the enabled flag goes along with the text, so that a disabled box
    // can be told from one the user emptied.
    const auto shown = [](const QLineEdit* box) -> AdvancedOptionBox {
        return {box->text(), box->isEnabled()};
    };
    ApplyAdvancedOptions(m_state, {.latentTime = shown(m_latentTime),
                                   .subject = shown(m_subject),
                                   .cutmarks = shown(m_cutmarks)});
    // Closing comes last, once the options have been applied.
    accept();
}

}  // namespace nimbrel
