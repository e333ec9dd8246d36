#include "gui/dialogs/ChainEditorDialog.h"

#include "core/remailers/ChainChoice.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace nimbrel {

ChainEditorDialog::ChainEditorDialog(AppState& state, const MessageModel& message, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Remailer Chain")), m_state(state) {
    setObjectName(QStringLiteral("Form3"));
    QLabel* explanation = label(
        "Label1",
        QStringLiteral("You've elected to send your e-mail through a series of remailers.  Click "
                       "on the remailers in the order you want them to be chained (first to "
                       "last)."),
        true);
    // The date line of the remailer list replaces the design text "last updated".
    QLabel* dateLine = label("Label2", state.Label9);
    m_remailerList = listBox("List1");
    m_remailerList->addItems(ChainCandidates(message.selectorItems()));
    m_chainList = listBox("List2");
    QPushButton* clearAllButton = button("Command5", QStringLiteral("Clear All"));
    QPushButton* removeButton = button("Command4", QStringLiteral("Remove"));
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* headings = new QHBoxLayout;
    headings->addWidget(label("Label3", QStringLiteral("name")), 3);
    headings->addWidget(label("Label4", QStringLiteral("latency")), 1);
    headings->addWidget(label("Label5", QStringLiteral("up time")), 1);
    auto* lists = new QGridLayout;
    lists->addLayout(headings, 0, 0);
    lists->addWidget(label("Label6", QStringLiteral("Chained order")), 0, 1);
    lists->addWidget(m_remailerList, 1, 0);
    lists->addWidget(m_chainList, 1, 1);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(dateLine);
    layout->addLayout(lists);
    layout->addLayout(buttonRow({clearAllButton, removeButton}, {okButton, cancelButton}));

    connect(m_remailerList, &QListWidget::itemClicked, this, &ChainEditorDialog::onRemailerClicked);
    m_remailerList->installEventFilter(this);
    connect(clearAllButton, &QPushButton::clicked, m_chainList, &QListWidget::clear);
    connect(removeButton, &QPushButton::clicked, this, &ChainEditorDialog::onRemoveClicked);
    connect(okButton, &QPushButton::clicked, this, &ChainEditorDialog::onOkClicked);
    resize(720, 400);
}

QListWidget* ChainEditorDialog::listBox(const char* name) {
    auto* list = new QListWidget(this);
    list->setObjectName(QLatin1String(name));
    // The entries are laid out in columns of blanks.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

bool ChainEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_remailerList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListWidgetItem* current = m_remailerList->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            current != nullptr) {
            onRemailerClicked(current);
            return true;
        }
    }
    return DialogBase::eventFilter(watched, event);
}

void ChainEditorDialog::onRemailerClicked(QListWidgetItem* entry) {
    m_chainList->addItem(entry->text());
}

void ChainEditorDialog::onRemoveClicked() {
    const QList<QListWidgetItem*> selected = m_chainList->selectedItems();
    if (!selected.isEmpty()) {
        // takeItem hands the entry over; it is not kept.
        std::unique_ptr<QListWidgetItem> removed(
            m_chainList->takeItem(m_chainList->row(selected.first())));
    }
}

void ChainEditorDialog::onOkClicked() {
    QStringList chained;
    for (int row = 0; row < m_chainList->count(); ++row) {
        chained.append(m_chainList->item(row)->text());
    }
    ConfirmChain(m_state, chained);
    accept();
}

void ChainEditorDialog::reject() {
    m_state.ChainCount = 0;
    DialogBase::reject();
}

}  // namespace nimbrel
