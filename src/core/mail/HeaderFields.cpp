/*
 * Finds a header row by testing captions from the first row down, and reads a field's text by way
 * of the row number found.
 */
#include "core/mail/HeaderFields.h"

#include "core/state/MessageModel.h"

namespace nimbrel {

namespace {

// The tests can overlap: "Reply-To" counts as To as well, so the order of the rows decides which
// one is found.
bool captionMarks(const QString& caption, HeaderKind kind) {
    const QString name = caption.toLower();
    switch (kind) {
        case HeaderKind::Bcc:
            return name.startsWith(QLatin1String("bc"));
        case HeaderKind::Cc:
            return name.startsWith(QLatin1String("cc"));
        case HeaderKind::From:
            return name.startsWith(QLatin1String("from"));
        case HeaderKind::Subject:
            return name.contains(QLatin1String("sub"));
        case HeaderKind::To:
            return name.contains(QLatin1String("to"));
    }
    return false;
}

}  // namespace

int FindHeaderRow(const MessageModel& message, HeaderKind kind) {
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        if (captionMarks(message.headerCaption(row), kind)) {
            return row;
        }
    }
    return 0;
}

QString FindHeaderField(const MessageModel& message, HeaderKind kind) {
    const int row = FindHeaderRow(message, kind);
    // 0 stands for no row, so it must not reach headerText.
    return row == 0 ? QString() : message.headerText(row);
}

}  // namespace nimbrel
