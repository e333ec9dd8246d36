/*
 * Shows a plaintext in a locked text view and empties that view on the way out. Closing through
 * accept() ends in done(), which wipes before the dialog finishes. The destructor wipes again,
 * which covers a window destroyed without having been closed.
 */
#include "gui/dialogs/EyesOnlyWindow.h"

#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

EyesOnlyWindow::EyesOnlyWindow(const QString& plaintext, QWidget* parent)
    : DialogBase(parent, QStringLiteral("For Your Eyes Only")), m_text(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("EyesOnlyWindow"));
    QLabel* explanation =
        label("Label1",
              QStringLiteral("This message is for your eyes only.  It is shown here and is not "
                             "saved, and it is cleared when you close this window."),
              true);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setReadOnly(true);
    // The view keeps no undo history of the text.
    m_text->setUndoRedoEnabled(false);
    // Without selection there is nothing to copy or drag; without a context menu nothing to
    // save or print.
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_text->setContextMenuPolicy(Qt::NoContextMenu);
    m_text->setPlainText(plaintext);
    QPushButton* closeButton = button("Command1", QStringLiteral("Close"));
    closeButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttonRow({}, {closeButton}));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 420);
}

EyesOnlyWindow::~EyesOnlyWindow() {
    // m_text is a child widget, deleted only later by the base class destructor, so it can still
    // be used here.
    wipe();
}

void EyesOnlyWindow::done(int result) {
    // Wiped before the base class hides the window and signals the end, so code that reacts to
    // finished() meets an empty view.
    wipe();
    DialogBase::done(result);
}

// May run twice, from done() and then from the destructor; clearing an empty document changes
// nothing.
void EyesOnlyWindow::wipe() {
    m_text->document()->clear();
}

}  // namespace nimbrel
