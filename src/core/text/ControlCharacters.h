#pragma once

#include <QString>
#include <QStringView>

namespace nimbrel {

// The C0 controls and DEL. Mail headers and SMTP commands may hold none of them but the tab,
// which headers read as white space; any other one ends a line early for some reader, or cuts
// an address short at the server.
inline bool isControlCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The first control character of text other than the tab, or -1 when it holds none.
inline qsizetype firstControlCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isControlCharacter(text.at(i)) && text.at(i) != QLatin1Char('\t')) {
            return i;
        }
    }
    return -1;
}

// "U+000D": how a message names a control character.
inline QString characterCode(QChar c) {
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace nimbrel
