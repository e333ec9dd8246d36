/*
 * Rewrites a line edit's text from its own textChanged signal, keeping the cursor by the same
 * character.
 */
#include "gui/qt/SingleLineField.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace nimbrel {

void keepOnOneLine(QLineEdit* edit) {
    const auto flatten = [edit](const QString& text) {
        if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
            return;
        }
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        const int cursor = edit->cursorPosition();
        // For "a\r\nb" with the cursor at 3, one pair lies before it, so it ends at 2 in "a b".
        const int removedBeforeCursor =
            int(text.left(cursor).count(QStringLiteral("\r\n")));  // a CRLF gives one blank
        QString flat = text;
        flat.replace(lineBreak, QStringLiteral(" "));
        // This emits textChanged again; the nested call finds no break and returns.
        edit->setText(flat);
        edit->setCursorPosition(cursor - removedBeforeCursor);
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, flatten);
    flatten(edit->text());
}

}  // namespace nimbrel
