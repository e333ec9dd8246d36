#pragma once

#include <QString>

namespace nimbrel {

// Trimming of blanks only: tabs and line ends in an address row are kept as typed.

inline QString withoutLeadingBlanks(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == QLatin1Char(' ')) {
        ++begin;
    }
    return text.sliced(begin);
}

inline QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return text.left(end);
}

inline QString withoutOuterBlanks(const QString& text) {
    return withoutLeadingBlanks(withoutTrailingBlanks(text));
}

}  // namespace nimbrel
