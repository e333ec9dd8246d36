#pragma once

#include <QByteArray>
#include <QString>

namespace nimbrel {

// The pieces of mail formatting that keep a message readable by every receiver: encoded words
// for header text that is not plain ASCII, quoted-printable for body text, and folding of
// header lines that no server has to accept unfolded.

// Lines of a message may be at most this many octets long, line end excluded.
constexpr qsizetype MaxLineOctets = 998;

bool isAscii(QStringView text);

// The text as RFC 2047 encoded words (UTF-8, base64), each at most 75 characters, joined by
// a folding line end so that header lines stay short. Characters are never split.
QString EncodedWords(const QString& text);

// Body bytes with CRLF line ends as quoted-printable: lines of at most 76 characters, soft
// line breaks ("=" at the end) where a line is longer, the line ends kept as they are.
QByteArray QuotedPrintable(QByteArrayView body);

// A header line "Name: item, item, ..." folded after commas so that no line of it is longer
// than 78 characters where a break can be found; a line that fits MaxLineOctets is returned as
// it is. No line end at the end.
QString FoldedAtCommas(const QString& line);

}  // namespace nimbrel
