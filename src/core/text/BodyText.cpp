/*
 * Converts text between CRLF line ends and one-character line breaks, and maps positions between
 * the two forms by allowing one extra character for each line break.
 */
#include "core/text/BodyText.h"

#include <algorithm>

namespace nimbrel {

QString crlfToDocument(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

QString documentToCrlf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Each '\n' before the position gains a CR in the other form, so their count is added: in "a\nb",
// position 2 becomes 3.
int crlfPosition(const QString& document, int documentPosition) {
    const qsizetype end = std::clamp<qsizetype>(documentPosition, 0, document.size());
    return static_cast<int>(end + document.left(end).count(QLatin1Char('\n')));
}

int documentPosition(const QString& crlfText, int position) {
    const qsizetype end = std::clamp<qsizetype>(position, 0, crlfText.size());
    int result = 0;
    for (qsizetype i = 0; i < end; ++i) {
        // The CR of a pair is skipped and its LF counted, so in "a\r\nb" position 3 becomes 2,
        // while a lone CR or LF counts as one.
        const bool crOfPair = crlfText.at(i) == QLatin1Char('\r') && i + 1 < crlfText.size() &&
                              crlfText.at(i + 1) == QLatin1Char('\n');
        if (!crOfPair) {
            ++result;
        }
    }
    return result;
}

}  // namespace nimbrel
