#include "gui/dialogs/HeaderSignatureDialog.h"

#include "core/mail/SignatureFiles.h"
#include "core/state/AppState.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

QPlainTextEdit* fixedPitchBox(QWidget* parent, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

QString fileNameOf(const EditedText& text) {
    return QFileInfo(text.path).fileName();
}

}  // namespace

HeaderSignatureDialog::HeaderSignatureDialog(AppState& state, Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Header/Signature")), m_state(state), m_prompts(prompts) {
    setObjectName(QStringLiteral("Form17"));
    QLabel* Label1 = label("Label1", QStringLiteral("Header"));
    Text1 = fixedPitchBox(this, "Text1");
    QLabel* Label2 = label("Label2", QStringLiteral("Signature"));
    Text2 = fixedPitchBox(this, "Text2");
    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    QPushButton* Command2 = cancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addWidget(Label2);
    layout->addWidget(Text2);
    layout->addLayout(buttonRow({}, {Command1, Command2}));

    connect(Command1, &QPushButton::clicked, this, &HeaderSignatureDialog::Command1_Click);
    load(headerText(), Text1);
    load(signatureText(), Text2);
    resize(520, 400);
}

EditedText HeaderSignatureDialog::headerText() const {
    return {m_state.HeaderText, joinPath(m_state.ProgramDirectory, QStringLiteral("HEADER.TXT"))};
}

EditedText HeaderSignatureDialog::signatureText() const {
    return {m_state.SignatureText, joinPath(m_state.ProgramDirectory, QStringLiteral("SIG.TXT"))};
}

void HeaderSignatureDialog::load(const EditedText& text, QPlainTextEdit* box) {
    try {
        box->setPlainText(LoadEditedText(text));
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("header/signature"),
                      QStringLiteral("Couldn't read ") + fileNameOf(text) + QStringLiteral("."));
    }
}

void HeaderSignatureDialog::store(const EditedText& text, const QPlainTextEdit* box) {
    try {
        StoreEditedText(text, box->toPlainText());
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("header/signature"),
                      QStringLiteral("Couldn't write ") + fileNameOf(text) + QStringLiteral("."));
    }
}

void HeaderSignatureDialog::Command1_Click() {
    store(headerText(), Text1);
    store(signatureText(), Text2);
    accept();
}

}  // namespace nimbrel
