/*
 * Shows the keys of a key ring in a table, with a tick box on those that can be added, and reports
 * the fingerprints left ticked. The constructor copies what it needs from the keys into the rows,
 * and the rows then hold the whole choice. chosenFingerprints reads it back from them, both for
 * the caller and for enabling the add button after each change.
 */
#include "gui/dialogs/RemailerKeysDialog.h"

#include "gui/dialogs/ButtonRow.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

// The order must match the header labels, and UserIdColumn must stay last for the loop that sizes
// the columns.
enum Column { RemailerColumn, KeyIdColumn, FingerprintColumn, UserIdColumn };
constexpr int FingerprintRole = Qt::UserRole;

}  // namespace

// Splits the text into blocks of four for easier comparing; a shorter rest forms the last block.
// ABCDEF0123 becomes "ABCD EF01 23", and an empty text stays empty.
QString groupedFingerprint(const QString& fingerprint) {
    QStringList groups;
    for (qsizetype i = 0; i < fingerprint.size(); i += 4) {
        groups.append(fingerprint.mid(i, 4));
    }
    return groups.join(u' ');
}

RemailerKeysDialog::RemailerKeysDialog(const std::vector<RingKey>& keys, const QString& heading,
                                       const QString& warning, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Remailer Keys")) {
    setObjectName(QStringLiteral("RemailerKeys"));
    QString explanation = QStringLiteral(
        "The key ring of the remailers holds these keys, as GnuPG read them.  Compare the "
        "fingerprints with those the remailers publish; the ticked keys are added to your key "
        "ring.  Keys whose user IDs name no remailer of the list are not added.");
    if (!heading.isEmpty()) {
        explanation = heading + QStringLiteral("\n\n") + explanation;
    }
    QLabel* explanationLabel = label("Label1", explanation, true);
    QLabel* warningLabel = label("Label2", warning, true);
    warningLabel->setVisible(!warning.isEmpty());

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Remailer"), QStringLiteral("Key ID"),
                             QStringLiteral("Fingerprint"), QStringLiteral("User IDs")});
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const RingKey& key : keys) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(RemailerColumn,
                      key.offered() ? key.remailer : QStringLiteral("not added: ") + key.reason);
        item->setText(KeyIdColumn, key.keyId);
        item->setText(FingerprintColumn, groupedFingerprint(key.fingerprint));
        item->setFont(KeyIdColumn, fixed);
        item->setFont(FingerprintColumn, fixed);
        item->setText(UserIdColumn, key.userIds.join(QStringLiteral("; ")));
        item->setToolTip(UserIdColumn, key.userIds.join(u'\n'));
        // The fingerprint is stored ungrouped beside the visible text, so the result carries no
        // added spaces.
        item->setData(RemailerColumn, FingerprintRole, key.fingerprint);
        if (key.offered()) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(RemailerColumn, Qt::Checked);
        } else {
            // Shown greyed and without a box: there is nothing to choose.
            item->setFlags(Qt::NoItemFlags);
        }
    }
    // Sizes columns 0 to 2 to their contents; the last one takes the width that remains.
    for (int column = RemailerColumn; column < UserIdColumn; ++column) {
        m_list->resizeColumnToContents(column);
    }

    m_addButton = button("Command1", QStringLiteral("Add keys"));
    m_addButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanationLabel);
    layout->addWidget(warningLabel);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttonRow({}, {m_addButton, cancelButton}));

    connect(m_addButton, &QPushButton::clicked, this, &QDialog::accept);
    // Connected only once the rows are filled and the button exists, as setting up a row emits
    // itemChanged as well. The call below then sets the button's first state.
    connect(m_list, &QTreeWidget::itemChanged, this, &RemailerKeysDialog::updateAddButton);
    updateAddButton();
    resize(900, 420);
}

// Returns the ticked rows in the order of the list. It doesn't look at how the dialog ended: after
// Cancel the ticks are still there, so the caller must check the dialog's result first.
QStringList RemailerKeysDialog::chosenFingerprints() const {
    QStringList chosen;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        if ((item->flags() & Qt::ItemIsUserCheckable) &&
            item->checkState(RemailerColumn) == Qt::Checked) {
            chosen.append(item->data(RemailerColumn, FingerprintRole).toString());
        }
    }
    return chosen;
}

void RemailerKeysDialog::updateAddButton() {
    // With no row ticked, or no key on offer at all, the dialog can only be cancelled.
    m_addButton->setEnabled(!chosenFingerprints().isEmpty());
}

}  // namespace nimbrel
