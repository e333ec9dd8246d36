/*
 * Keeps an OK button in step with a list's selection; the connection has ok as its context and
 * ends with it.
 */
#include "gui/dialogs/ListChoice.h"

#include <QListWidget>
#include <QPushButton>

namespace nimbrel {

void requireListChoice(QListWidget* list, QPushButton* ok, bool preselectFirst) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto enableOk = [list, ok] { ok->setEnabled(!list->selectedItems().isEmpty()); };
    QObject::connect(list, &QListWidget::itemSelectionChanged, ok, enableOk);
    if (preselectFirst && list->count() > 0) {
        list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    }
    // Needed when no row was preselected: no signal has set the button's state then.
    enableOk();
}

}  // namespace nimbrel
