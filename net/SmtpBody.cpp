#include "net/SmtpBody.h"

#include <algorithm>
#include <cstring>

namespace {

struct LineScan {
    bool bareLineEnd = false;   // a CR or an LF that is not part of a CRLF
    qsizetype leadingDots = 0;  // lines that begin with "."
};

// Messages normally end every line in CRLF already: one memchr pass over the line feeds tells.
// When every LF has a CR before it and there are as many CRs as LFs, every CR has its LF.
LineScan scanLines(const QByteArray& text) {
    LineScan scan;
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    scan.leadingDots = text.startsWith('.') ? 1 : 0;
    qsizetype lineFeeds = 0;
    for (const char* at = begin; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        if (!at) {
            break;
        }
        ++lineFeeds;
        if (at == begin || at[-1] != '\r') {
            scan.bareLineEnd = true;
        }
        if (at + 1 < end && at[1] == '.') {
            ++scan.leadingDots;
        }
    }
    if (std::count(begin, end, '\r') != lineFeeds) {
        scan.bareLineEnd = true;
    }
    return scan;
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

QByteArray WireBody(const QString& body) {
    QByteArray text = body.toUtf8();
    LineScan scan = scanLines(text);
    if (scan.bareLineEnd) {
        text = withCrlfLineEnds(text);
        scan = scanLines(text);
    }
    return withLeadingDotsDoubled(text, scan.leadingDots);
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
