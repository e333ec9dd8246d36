/*
 * Shows a finished ChainPreview as read-only text and reports back only through the dialog result.
 * The caption passed in chooses between two forms: empty gives a plain viewer with one Close
 * button, while other text gives a question with a button that accepts and a Cancel button that is
 * the default.
 */
#include "gui/dialogs/ChainPreviewDialog.h"

#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

ChainPreviewDialog::ChainPreviewDialog(const ChainPreview& preview, const QString& goOnCaption,
                                       QWidget* parent)
    : DialogBase(parent, QStringLiteral("Chain Preview")) {
    setObjectName(QStringLiteral("ChainPreview"));
    QLabel* explanation = label(
        "Label1",
        QStringLiteral("What each remailer receives, first hop first: whether it is encrypted "
                       "to that remailer's key, the lines it obeys once it has removed its "
                       "layer, where it sends the rest, how large that is and whether the next "
                       "hop gets it encrypted."),
        true);
    m_route = new QPlainTextEdit(this);
    m_route->setObjectName(QStringLiteral("Text1"));
    m_route->setReadOnly(true);
    // Each line from PreviewLines stays on one row and scrolls sideways; wrapping would break up
    // text aligned by the fixed-width font.
    m_route->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_route->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_route->setPlainText(PreviewLines(preview).join(u'\n'));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_route, 1);
    if (goOnCaption.isEmpty()) {
        // The window only shows: closing it (Escape, too) changes nothing.
        QPushButton* closeButton = makeCancelButton("Command1");
        // This is the registered Cancel button under another caption. DialogBase::reject() does
        // nothing without one, so a plain button here would leave Escape without effect.
        closeButton->setText(QStringLiteral("Close"));
        closeButton->setDefault(true);
        layout->addLayout(buttonRow({}, {closeButton}));
    } else {
        QPushButton* goOnButton = button("Command1", goOnCaption);
        // The caller learns of the consent as QDialog::Accepted from exec().
        connect(goOnButton, &QPushButton::clicked, this, &QDialog::accept);
        // Nothing goes out unless asked for: Enter cancels, as Escape does.
        QPushButton* cancelButton = makeCancelButton("Command2");
        cancelButton->setDefault(true);
        layout->addLayout(buttonRow({}, {goOnButton, cancelButton}));
    }
    const QFontMetrics metrics(m_route->font());
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 96, metrics.lineSpacing() * 30);
}

}  // namespace nimbrel
