/*
 * Prepares text for mail: header text becomes base64 encoded words, bodies become
 * quoted-printable, and long header lines are folded after commas. These functions share no state.
 * Each makes one pass over its input, tracks how full the current word or line is, and breaks
 * before a piece that would overflow it.
 */
#include "core/mail/MimeText.h"

#include <QStringList>

namespace nimbrel {

namespace {

constexpr qsizetype FoldWidth = 78;
// "=?UTF-8?B?" + base64 + "?=" within 75 characters leaves 63 base64 characters: 45 octets.
constexpr qsizetype EncodedWordOctets = 45;

}  // namespace

bool isAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// ASCII text is encoded as well, and empty text gives an empty result.
QString EncodedWords(const QString& text) {
    QStringList words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty()) {
            words.append(QLatin1String("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) +
                         QLatin1String("?="));
            chunk.clear();
        }
    };
    for (qsizetype i = 0; i < text.size();) {
        // One whole character (a surrogate pair stays together).
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QByteArray octets = text.sliced(i, length).toUtf8();
        // Flushing before the character is added keeps its octets in one word: 22 two-octet
        // characters fill 44, and the next starts a new word.
        if (chunk.size() + octets.size() > EncodedWordOctets) {
            flush();
        }
        chunk += octets;
        i += length;
    }
    flush();
    return words.join(QLatin1String("\r\n "));
}

QByteArray QuotedPrintable(QByteArrayView body) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(body.size() + body.size() / 8);
    qsizetype column = 0;
    const auto put = [&](const char* piece, qsizetype length) {
        // The limit of 75 leaves room for the "=" of the soft break. An escape arrives as one
        // piece and is not split: at column 73 it would reach 76, so it moves to the next line.
        if (column + length > 75) {
            out += "=\r\n";
            column = 0;
        }
        out.append(piece, length);
        column += length;
    };
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body.at(i));
        if (c == '\r' && i + 1 < body.size() && body.at(i + 1) == '\n') {
            out += "\r\n";
            column = 0;
            ++i;
            continue;
        }
        // A blank at the end of a line could be lost on the way, so it is escaped as =20.
        const bool lineEndFollows = i + 1 >= body.size() || body.at(i + 1) == '\r';
        const bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndFollows);
        if (literal) {
            const char one = static_cast<char>(c);
            put(&one, 1);
        } else {
            // The two halves of the octet pick the digits: 0xE9 gives "=E9".
            const char escaped[3] = {'=', Hex[c >> 4], Hex[c & 15]};
            put(escaped, 3);
        }
    }
    return out;
}

QString FoldedAtCommas(const QString& line) {
    if (line.toUtf8().size() <= MaxLineOctets) {
        return line;
    }
    QString folded;
    qsizetype lineStart = 0;  // where the current output line begins in folded
    qsizetype from = 0;
    while (from < line.size()) {
        qsizetype comma = line.indexOf(QLatin1Char(','), from);
        const qsizetype pieceEnd = comma < 0 ? line.size() : comma + 1;
        QString piece = line.sliced(from, pieceEnd - from);
        // A line that is still empty takes its piece whatever the length, so a piece longer than
        // the fold width stays whole.
        if (folded.size() > lineStart && folded.size() - lineStart + piece.size() > FoldWidth) {
            // The blank after the comma becomes the folding blank.
            if (piece.startsWith(QLatin1Char(' '))) {
                piece.remove(0, 1);
            }
            folded += QLatin1String("\r\n ");
            // Points at the folding blank, so that blank counts towards the width of the new line.
            lineStart = folded.size() - 1;
        }
        folded += piece;
        from = pieceEnd;
    }
    return folded;
}

}  // namespace nimbrel
