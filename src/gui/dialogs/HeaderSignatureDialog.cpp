/*
 * Lets the user edit two texts, each kept in its own file in the program directory. The
 * constructor builds the boxes and fills them through load(); OK sends both back through store()
 * and closes the dialog. headerText() and signatureText() pair each text's place in the state with
 * its file path, so loading and saving use the same pair. Failures are reported per text and go no
 * further.
 */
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
    // Long lines scroll instead of wrapping, so the line breaks the user sees are the ones in the
    // text.
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

// Just the last part of the path, for the failure messages: "HEADER.TXT" or "SIG.TXT".
QString fileNameOf(const EditedText& text) {
    return QFileInfo(text.path).fileName();
}

}  // namespace

HeaderSignatureDialog::HeaderSignatureDialog(AppState& state, Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Header/Signature")), m_state(state), m_prompts(prompts) {
    setObjectName(QStringLiteral("Form17"));
    QLabel* headerCaption = label("Label1", QStringLiteral("Header"));
    m_headerBox = fixedPitchBox(this, "Text1");
    QLabel* signatureCaption = label("Label2", QStringLiteral("Signature"));
    m_signatureBox = fixedPitchBox(this, "Text2");
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headerCaption);
    layout->addWidget(m_headerBox);
    layout->addWidget(signatureCaption);
    layout->addWidget(m_signatureBox);
    layout->addLayout(buttonRow({}, {okButton, cancelButton}));

    connect(okButton, &QPushButton::clicked, this, &HeaderSignatureDialog::onOkClicked);
    // Needs both boxes to exist. Since load() catches a read failure, trouble with the header does
    // not keep the signature from loading.
    load(headerText(), m_headerBox);
    load(signatureText(), m_signatureBox);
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
    // Caught here rather than in onOkClicked(), so a header that can't be written still lets the
    // signature be written.
    try {
        StoreEditedText(text, box->toPlainText());
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("header/signature"),
                      QStringLiteral("Couldn't write ") + fileNameOf(text) + QStringLiteral("."));
    }
}

void HeaderSignatureDialog::onOkClicked() {
    store(headerText(), m_headerBox);
    store(signatureText(), m_signatureBox);
    accept();
}

}  // namespace nimbrel
