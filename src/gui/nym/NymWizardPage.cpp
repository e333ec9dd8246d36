/*
 * Gives the nym wizard's pages their common layout, buttons and closing rules. A derived
 * constructor fills the layout from top to bottom and ends it with addButtons(). Next runs goOn()
 * and, if allowed, opens the following step and closes this page; every other way out also ends in
 * closeEvent(), where m_goingOn tells going on from cancelling.
 */
#include "gui/nym/NymWizardPage.h"

#include "core/nym/NymAccount.h"
#include "gui/mainwindow/MainWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

NymWizardPage::NymWizardPage(NymWizard& wizard, const char* name, const QString& caption,
                             std::optional<NymStep> following)
    : QDialog(&wizard.mainWindow()),
      m_wizard(wizard),
      m_following(following),
      m_layout(new QVBoxLayout(this)) {
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    setModal(false);
    // Pages are created with new and no owner keeps them apart from the parent window, so without
    // this each finished page would live as long as the main window.
    setAttribute(Qt::WA_DeleteOnClose);
}

QLabel* NymWizardPage::paragraph(const char* name, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    m_layout->addWidget(label);
    return label;
}

// Returns the box so that the page can read it later; the labels need no pointer, as the dialog
// owns them. A null hintName leaves the hint out.
QLineEdit* NymWizardPage::labelledBox(const char* labelName, const QString& label,
                                      const char* boxName, const char* hintName,
                                      const QString& hint) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QLatin1String(labelName));
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(boxName));
    // The buddy link lets a mnemonic in the caption move the focus to the box.
    caption->setBuddy(box);
    row->addWidget(caption);
    row->addWidget(box, 1);
    if (hintName != nullptr) {
        auto* hintLabel = new QLabel(hint, this);
        hintLabel->setObjectName(QLatin1String(hintName));
        row->addWidget(hintLabel);
    }
    m_layout->addLayout(row);
    return box;
}

void NymWizardPage::addButtons() {
    m_nextButton = new QPushButton(QStringLiteral("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("Command1"));
    m_nextButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("Command2"));
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // press it.
    m_cancelButton->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_nextButton);
    row->addWidget(m_cancelButton);
    m_layout->addLayout(row);
    connect(m_nextButton, &QPushButton::clicked, this, &NymWizardPage::onNextClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &NymWizardPage::close);
}

void NymWizardPage::standBesideMainWindow() {
    if (const std::optional<QPoint> place = m_wizard.besideMainWindow()) {
        move(*place);
    }
}

// Escape reaches a dialog as reject(). Passing it to close() puts it under the same closable()
// check as the Cancel button.
void NymWizardPage::reject() {
    close();
}

// QDialog::closeEvent() is deliberately not called: it calls reject(), which here calls close()
// again. An ignored event keeps the page open and leaves the account untouched.
void NymWizardPage::closeEvent(QCloseEvent* event) {
    if (closable()) {
        event->accept();
        if (!m_goingOn) {
            m_wizard.account().WizardCancelled();
        }
    } else {
        event->ignore();
    }
}

void NymWizardPage::onNextClicked() {
    if (!goOn()) {
        return;
    }
    // Must be set before close(), because closeEvent() reads it at once and would otherwise report
    // a cancelled wizard to the account.
    m_goingOn = true;
    if (m_following) {
        m_wizard.open(*m_following);
    }
    close();
}

}  // namespace nimbrel
