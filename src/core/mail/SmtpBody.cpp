#include "core/mail/SmtpBody.h"

#include "core/mail/MimeText.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbrel {

namespace {

// Where the line-end bytes, the dots and the bytes of 0x80 or more sit in one block of the
// text: bit k stands for the block's byte k.
struct BlockMasks {
    quint64 lineFeeds = 0;
    quint64 carriageReturns = 0;
    quint64 dots = 0;
    quint64 highBytes = 0;
};

constexpr qsizetype BlockBytes = 64;

#if defined(__SSE2__)
// Bit k of the result is the top bit of byte k of the four 16-byte parts.
Q_ALWAYS_INLINE quint64 topBitsOf(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
    const auto bits = [](__m128i part) { return quint64(quint32(_mm_movemask_epi8(part))); };
    return bits(p0) | bits(p1) << 16 | bits(p2) << 32 | bits(p3) << 48;
}

Q_ALWAYS_INLINE BlockMasks masksOfParts(__m128i b0, __m128i b1, __m128i b2, __m128i b3) {
    const auto equalTo = [&](char c) {
        const __m128i wanted = _mm_set1_epi8(c);
        return topBitsOf(_mm_cmpeq_epi8(b0, wanted), _mm_cmpeq_epi8(b1, wanted),
                         _mm_cmpeq_epi8(b2, wanted), _mm_cmpeq_epi8(b3, wanted));
    };
    BlockMasks masks;
    masks.lineFeeds = equalTo('\n');
    masks.carriageReturns = equalTo('\r');
    masks.dots = equalTo('.');
    masks.highBytes = topBitsOf(b0, b1, b2, b3);
    return masks;
}
#endif

Q_ALWAYS_INLINE BlockMasks masksOf(const char* block) {
#if defined(__SSE2__)
    const auto* const parts = reinterpret_cast<const __m128i*>(block);
    return masksOfParts(_mm_loadu_si128(parts), _mm_loadu_si128(parts + 1),
                        _mm_loadu_si128(parts + 2), _mm_loadu_si128(parts + 3));
#else
    BlockMasks masks;
    for (int k = 0; k < BlockBytes; ++k) {
        const quint64 bit = quint64{1} << k;
        const auto byte = static_cast<unsigned char>(block[k]);
        masks.lineFeeds |= byte == '\n' ? bit : 0;
        masks.carriageReturns |= byte == '\r' ? bit : 0;
        masks.dots |= byte == '.' ? bit : 0;
        masks.highBytes |= byte >= 0x80 ? bit : 0;
    }
    return masks;
#endif
}

// Narrows one block of UTF-16 code units to bytes at out and returns the bytes' masks. A unit
// of 0x80 or more sets highBytes, though the byte written for it is then of no use.
Q_ALWAYS_INLINE BlockMasks narrowedMasksOf(const ushort* block, char* out) {
#if defined(__SSE2__)
    const auto* const units = reinterpret_cast<const __m128i*>(block);
    auto* const bytes = reinterpret_cast<__m128i*>(out);
    __m128i anyUnit = _mm_setzero_si128();
    const auto narrowed = [&](std::ptrdiff_t part) {
        const __m128i low = _mm_loadu_si128(units + 2 * part);
        const __m128i high = _mm_loadu_si128(units + 2 * part + 1);
        anyUnit = _mm_or_si128(anyUnit, _mm_or_si128(low, high));
        const __m128i packed = _mm_packus_epi16(low, high);
        _mm_storeu_si128(bytes + part, packed);
        return packed;
    };
    const __m128i b0 = narrowed(0);
    const __m128i b1 = narrowed(1);
    const __m128i b2 = narrowed(2);
    const __m128i b3 = narrowed(3);
    BlockMasks masks = masksOfParts(b0, b1, b2, b3);
    // Packing saturates as signed: a unit of 0x8000 or more becomes 0, so the units' own bits,
    // not the bytes', tell a text that is not ASCII.
    const __m128i nonAscii = _mm_and_si128(anyUnit, _mm_set1_epi16(short(0xff80)));
    const int asciiLanes = _mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128()));
    masks.highBytes = asciiLanes == 0xffff ? 0 : ~quint64{0};
    return masks;
#else
    bool nonAscii = false;
    for (int k = 0; k < BlockBytes; ++k) {
        nonAscii = nonAscii || block[k] >= 0x80;
        out[k] = static_cast<char>(block[k]);
    }
    BlockMasks masks = masksOf(out);
    masks.highBytes = nonAscii ? ~quint64{0} : 0;
    return masks;
#endif
}

// Follows the lines through the masks of consecutive blocks. A line end is sound exactly when
// every LF has a CR right before it and every CR an LF right after it, so the CR mask moved on
// by one byte must equal the LF mask; the bits that carry over between blocks are kept. Line
// lengths need a look at single LFs only where a line has grown long.
//
// masksAt(at, fullBlock) gives the masks of the block at byte offset at; fullBlock is false
// for a final, shorter block, which the caller pads with zeros (none of the bytes looked for;
// a CR last in the text meets the first of them). With stopAtHighByte, the scan gives up at the
// first block with a high byte and reports only that.
template <bool stopAtHighByte, typename MasksAt>
Q_ALWAYS_INLINE LineScan scanBlocks(qsizetype size, MasksAt masksAt) {
    // Locals only inside the loop: a store through the scan's fields could alias the bytes
    // read and would make the compiler reload everything for each block.
    qsizetype lineStart = 0;
    qsizetype leadingDots = 0;
    quint64 crCarry = 0;  // the byte before the block is a CR
    quint64 lfCarry = 1;  // a line begins at the block's first byte
    quint64 unsound = 0;
    quint64 highBytes = 0;
    bool overlongLine = false;
    const auto scanBlock = [&](const BlockMasks& masks, qsizetype at) {
        highBytes |= masks.highBytes;
        const quint64 afterCr = (masks.carriageReturns << 1) | crCarry;
        const quint64 lineStarts = (masks.lineFeeds << 1) | lfCarry;
        crCarry = masks.carriageReturns >> (BlockBytes - 1);
        lfCarry = masks.lineFeeds >> (BlockBytes - 1);
        unsound |= afterCr ^ masks.lineFeeds;
        if (const quint64 dotsFirst = masks.dots & lineStarts; dotsFirst != 0) {
            leadingDots += std::popcount(dotsFirst);
        }
        if (masks.lineFeeds == 0) {
            return;
        }
        // No line that ends in this block can be over the limit while the current one began
        // less than that far back.
        if (at + BlockBytes - lineStart <= MaxLineOctets + 1) {
            lineStart = at + qsizetype(std::bit_width(masks.lineFeeds));
            return;
        }
        for (quint64 rest = masks.lineFeeds; rest != 0; rest &= rest - 1) {
            const int k = std::countr_zero(rest);
            const qsizetype length = at + k - lineStart - qsizetype((afterCr >> k) & 1);
            overlongLine = overlongLine || length > MaxLineOctets;
            lineStart = at + k + 1;
        }
    };
    const qsizetype fullBlocks = size / BlockBytes * BlockBytes;
    LineScan scan;
    for (qsizetype at = 0; at < fullBlocks; at += BlockBytes) {
        scanBlock(masksAt(at, true), at);
        if (stopAtHighByte && highBytes != 0) {
            scan.highBytes = true;
            return scan;
        }
    }
    if (fullBlocks < size) {
        scanBlock(masksAt(fullBlocks, false), fullBlocks);
    }
    // A CR as the very last byte has no LF after it.
    scan.bareLineEnd = unsound != 0 || crCarry != 0;
    scan.leadingDots = leadingDots;
    scan.overlongLine = overlongLine || size - lineStart > MaxLineOctets;
    scan.highBytes = highBytes != 0;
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

// An ASCII text is its own UTF-8 once each unit is narrowed to a byte; doing that while
// scanning reads the text once. Nothing when the text is not ASCII.
std::optional<LineScan> narrowedAscii(const QString& body, QByteArray& text) {
    text = QByteArray(body.size(), Qt::Uninitialized);
    const ushort* const units = body.utf16();
    char* const bytes = text.data();
    const LineScan scan = scanBlocks<true>(body.size(), [&](qsizetype at, bool fullBlock) {
        if (fullBlock) {
            return narrowedMasksOf(units + at, bytes + at);
        }
        const auto rest = std::size_t(body.size() - at);
        ushort paddedUnits[BlockBytes] = {};
        char paddedBytes[BlockBytes];
        std::memcpy(paddedUnits, units + at, rest * sizeof(ushort));
        const BlockMasks masks = narrowedMasksOf(paddedUnits, paddedBytes);
        std::memcpy(bytes + at, paddedBytes, rest);
        return masks;
    });
    if (scan.highBytes) {
        return std::nullopt;
    }
    return scan;
}

}  // namespace

LineScan ScanLines(QByteArrayView text) {
    const char* const data = text.data();
    return scanBlocks<false>(text.size(), [&](qsizetype at, bool fullBlock) {
        if (fullBlock) {
            return masksOf(data + at);
        }
        char padded[BlockBytes] = {};
        std::memcpy(padded, data + at, std::size_t(text.size() - at));
        return masksOf(padded);
    });
}

CrlfBody CrlfText(const QString& body) {
    CrlfBody result;
    std::optional<LineScan> scan = narrowedAscii(body, result.text);
    if (!scan) {
        result.text = body.toUtf8();
        scan = ScanLines(result.text);
    }
    if (scan->bareLineEnd) {
        result.text = withCrlfLineEnds(result.text);
        scan = ScanLines(result.text);
    }
    result.leadingDots = scan->leadingDots;
    result.overlongLine = scan->overlongLine;
    result.highBytes = scan->highBytes;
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
