#include "core/mail/SmtpBody.h"

#include "core/mail/MimeText.h"

#include <algorithm>
#include <cstring>

namespace nimbrel {

namespace {

// How often c occurs. Counted in blocks small enough for a one-byte count, which the compiler
// turns into vector code: std::count's wide counter makes it several times slower.
qsizetype countOf(QByteArrayView text, char c) {
    constexpr qsizetype Block = 255;
    qsizetype total = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    for (; end - at >= Block; at += Block) {
        unsigned char inBlock = 0;
        for (qsizetype i = 0; i < Block; ++i) {
            inBlock += static_cast<unsigned char>(at[i] == c);
        }
        total += inBlock;
    }
    return total + std::count(at, end, c);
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

}  // namespace

// Messages normally end every line in CRLF already, so the lines are found with memchr, and a
// CR anywhere else shows in the count of all CRs: a text whose every LF follows a CR has a bare
// CR exactly when it holds more CRs than LFs.
LineScan ScanLines(QByteArrayView text) {
    LineScan scan;
    qsizetype crlfEnds = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        if (*at == '.') {
            ++scan.leadingDots;
        }
        const char* const lineFeed =
            static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        const char* const lineEnd = lineFeed ? lineFeed : end;
        qsizetype length = lineEnd - at;
        if (lineFeed) {
            if (length > 0 && lineFeed[-1] == '\r') {
                ++crlfEnds;
                --length;
            } else {
                scan.bareLineEnd = true;
            }
        }
        scan.overlongLine = scan.overlongLine || length > MaxLineOctets;
        at = lineFeed ? lineFeed + 1 : end;
    }
    if (!scan.bareLineEnd) {
        scan.bareLineEnd = countOf(text, '\r') != crlfEnds;
    }
    return scan;
}

CrlfBody CrlfText(const QString& body) {
    CrlfBody result{body.toUtf8()};
    LineScan scan = ScanLines(result.text);
    if (scan.bareLineEnd) {
        result.text = withCrlfLineEnds(result.text);
        scan = ScanLines(result.text);
    }
    result.leadingDots = scan.leadingDots;
    result.overlongLine = scan.overlongLine;
    return result;
}

QByteArray WithLeadingDotsDoubled(const QByteArray& text) {
    return WithLeadingDotsDoubled(text, ScanLines(text).leadingDots);
}

QByteArray WithLeadingDotsDoubled(const QByteArray& text, qsizetype leadingDots) {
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

QByteArray WireBody(const QString& body) {
    const CrlfBody crlf = CrlfText(body);
    return WithLeadingDotsDoubled(crlf.text, crlf.leadingDots);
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
