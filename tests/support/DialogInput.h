#pragma once

#include "tests/support/WidgetLookup.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace nimbrel {

// A user's mouse and keys on the engine's dialogs, addressed by control names.

inline void press(const QWidget& dialog, const char* button) {
    QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
}

inline void clickEntry(const QWidget& dialog, const char* listName, int row) {
    auto* list = control<QListWidget>(dialog, listName);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// A double click follows a first click on the same entry, as with a real mouse.
inline void doubleClickEntry(const QWidget& dialog, const char* listName, int row) {
    clickEntry(dialog, listName, row);
    auto* list = control<QListWidget>(dialog, listName);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(row)).center());
}

// Leaves a dialog by its Cancel button or, with escape, by the Escape key.
inline void cancel(QWidget& dialog, const char* cancelButton, bool escape) {
    if (escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        press(dialog, cancelButton);
    }
}

}  // namespace nimbrel
