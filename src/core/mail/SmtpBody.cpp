#include "core/mail/SmtpBody.h"

#include <cstring>

namespace nimbrel {

namespace {

struct LineScan {
    bool bareLineEnd = false;   // a CR or an LF that is not part of a CRLF
    qsizetype leadingDots = 0;  // lines that begin with "."
};

const char* find(const char* from, const char* end, char c) {
    return static_cast<const char*>(std::memchr(from, c, std::size_t(end - from)));
}

// Messages normally end every line in CRLF already, so the scan goes line by line with memchr:
// a line is sound when the only CR before its LF is the one right before it. It stops at the
// first bare line end, since the text is then rebuilt and scanned again.
LineScan scanLines(const QByteArray& text) {
    LineScan scan;
    const char* const end = text.constData() + text.size();
    scan.leadingDots = text.startsWith('.') ? 1 : 0;
    for (const char* lineStart = text.constData();;) {
        const char* const lineFeed = find(lineStart, end, '\n');
        const char* const carriageReturn = find(lineStart, lineFeed ? lineFeed : end, '\r');
        if (!lineFeed) {
            scan.bareLineEnd = carriageReturn != nullptr;
            return scan;
        }
        if (carriageReturn != lineFeed - 1) {
            scan.bareLineEnd = true;
            return scan;
        }
        lineStart = lineFeed + 1;
        if (lineStart < end && *lineStart == '.') {
            ++scan.leadingDots;
        }
    }
}

QByteArray withCrlfLineEnds(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
                ++i;
            }
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

QByteArray withLeadingDotsDoubled(const QByteArray& text, qsizetype leadingDots) {
    if (leadingDots == 0) {
        return text;
    }
    QByteArray result;
    result.reserve(text.size() + leadingDots);
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        if (text.at(lineStart) == '.') {
            result += '.';
        }
        const qsizetype lineFeed = text.indexOf('\n', lineStart);
        const qsizetype next = lineFeed < 0 ? text.size() : lineFeed + 1;
        result.append(text.constData() + lineStart, next - lineStart);
        lineStart = next;
    }
    return result;
}

}  // namespace

QByteArray CrlfText(const QString& body) {
    QByteArray text = body.toUtf8();
    if (scanLines(text).bareLineEnd) {
        text = withCrlfLineEnds(text);
    }
    return text;
}

QByteArray WithLeadingDotsDoubled(const QByteArray& text) {
    return withLeadingDotsDoubled(text, scanLines(text).leadingDots);
}

QByteArray WireBody(const QString& body) {
    return WithLeadingDotsDoubled(CrlfText(body));
}

QList<QByteArrayView> BodyPieces(const QByteArray& body, qsizetype pieceBytes) {
    const QByteArrayView whole(body);
    if (whole.size() <= pieceBytes) {
        return {whole};
    }
    QList<QByteArrayView> pieces;
    const qsizetype fullPieces = body.size() / pieceBytes;
    for (qsizetype i = 0; i < fullPieces; ++i) {
        pieces.append(whole.sliced(i * pieceBytes, pieceBytes));
    }
    pieces.append(whole.sliced(fullPieces * pieceBytes));
    return pieces;
}

}  // namespace nimbrel
