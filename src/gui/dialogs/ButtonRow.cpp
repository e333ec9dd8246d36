/*
 * Lays out two groups of buttons in the order given, with a stretch between them that pushes them
 * to opposite edges.
 */
#include "gui/dialogs/ButtonRow.h"

#include <QHBoxLayout>

namespace nimbrel {

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> left,
                       std::initializer_list<QWidget*> right) {
    auto* row = new QHBoxLayout;
    for (QWidget* button : left) {
        row->addWidget(button);
    }
    row->addStretch();
    for (QWidget* button : right) {
        row->addWidget(button);
    }
    // The row has no parent yet; the layout it is added to takes it over.
    return row;
}

}  // namespace nimbrel
