#include "gui/dialogs/ChainEditorDialog.h"

#include "core/remailers/ChainChoice.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace nimbrel {

ChainEditorDialog::ChainEditorDialog(AppState& state, const MessageModel& message, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Remailer Chain")), m_state(state) {
    setObjectName(QStringLiteral("Form3"));
    QLabel* Label1 = label(
        "Label1",
        QStringLiteral("You've elected to send your e-mail through a series of remailers.  Click "
                       "on the remailers in the order you want them to be chained (first to "
                       "last)."),
        true);
    // The date line of the remailer list replaces the design text "last updated".
    QLabel* Label2 = label("Label2", state.Label9);
    List1 = listBox("List1");
    List1->addItems(ChainCandidates(message.selectorItems()));
    List2 = listBox("List2");
    QPushButton* Command5 = button("Command5", QStringLiteral("Clear All"));
    QPushButton* Command4 = button("Command4", QStringLiteral("Remove"));
    QPushButton* Command1 = button("Command1", QStringLiteral("OK"));
    Command1->setDefault(true);
    QPushButton* Command2 = cancelButton("Command2");

    auto* headings = new QHBoxLayout;
    headings->addWidget(label("Label3", QStringLiteral("name")), 3);
    headings->addWidget(label("Label4", QStringLiteral("latency")), 1);
    headings->addWidget(label("Label5", QStringLiteral("up time")), 1);
    auto* lists = new QGridLayout;
    lists->addLayout(headings, 0, 0);
    lists->addWidget(label("Label6", QStringLiteral("Chained order")), 0, 1);
    lists->addWidget(List1, 1, 0);
    lists->addWidget(List2, 1, 1);
    lists->setColumnStretch(0, 3);
    lists->setColumnStretch(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(lists);
    layout->addLayout(buttonRow({Command5, Command4}, {Command1, Command2}));

    connect(List1, &QListWidget::itemClicked, this, &ChainEditorDialog::List1_Click);
    connect(Command5, &QPushButton::clicked, List2, &QListWidget::clear);
    connect(Command4, &QPushButton::clicked, this, &ChainEditorDialog::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &ChainEditorDialog::Command1_Click);
    resize(720, 400);
}

QListWidget* ChainEditorDialog::listBox(const char* name) {
    auto* list = new QListWidget(this);
    list->setObjectName(QLatin1String(name));
    // The entries are laid out in columns of blanks.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

void ChainEditorDialog::List1_Click(QListWidgetItem* entry) {
    List2->addItem(entry->text());
}

void ChainEditorDialog::Command4_Click() {
    const QList<QListWidgetItem*> selected = List2->selectedItems();
    if (!selected.isEmpty()) {
        // takeItem hands the entry over; it is not kept.
        std::unique_ptr<QListWidgetItem> removed(List2->takeItem(List2->row(selected.first())));
    }
}

void ChainEditorDialog::Command1_Click() {
    QStringList chained;
    for (int row = 0; row < List2->count(); ++row) {
        chained.append(List2->item(row)->text());
    }
    ConfirmChain(m_state, chained);
    accept();
}

void ChainEditorDialog::reject() {
    m_state.ChainCount = 0;
    DialogBase::reject();
}

}  // namespace nimbrel
