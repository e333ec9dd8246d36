#include "gui/dialogs/PgpOptionsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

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

    auto* fields = new QGridLayout;
    const auto addField = [&](int row, QLabel* caption, QLineEdit* box, QLabel* help) {
        fields->addWidget(caption, 2 * row, 0);
        fields->addWidget(box, 2 * row, 1);
        fields->addWidget(help, 2 * row + 1, 1);
    };
    addField(0, label("Label1", QStringLiteral("PGP path:")), m_pgpPath,
             label("Label6",
                   QStringLiteral("Full path to the PGP directory.  This is set automatically if "
                                  "you have installed PGP correctly."),
                   true));
    addField(1, label("Label2", QStringLiteral("PGP user ID:")), m_userId,
             label("Label3",
                   QStringLiteral("Your personal user ID.  i.e. Jane Doe <jane.doe@example.org>"),
                   true));
    addField(2, label("Label5", QStringLiteral("Temporary file name:")), m_tempFile,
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
    resize(520, sizeHint().height());
}

void PgpOptionsDialog::onOkClicked() {
    const PgpOptionsFields fields{m_pgpPath->text(), m_userId->text(), m_tempFile->text(),
                                  m_viaCrypt->isChecked()};
    ApplyPgpOptions(fields, m_opening, !cancelEnabled(), m_state, m_settings, m_message);
    accept();
}

}  // namespace nimbrel
