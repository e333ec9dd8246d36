#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace nimbrel {

// What one pass over the lines of a text tells about how it can go out.
struct LineScan {
    bool bareLineEnd = false;   // a CR or an LF that is not part of a CRLF
    qsizetype leadingDots = 0;  // lines that begin with "."
    bool overlongLine = false;  // a line longer than MaxLineOctets, its CRLF not counted
    bool highBytes = false;     // a byte of 0x80 or more: the text is not ASCII
};
LineScan ScanLines(QByteArrayView text);

// The message text as UTF-8 with every line end a CRLF, and what its lines hold, so that
// choosing the transfer encoding and doubling the dots need no further pass over it.
struct CrlfBody {
    QByteArray text;
    qsizetype leadingDots = 0;
    bool overlongLine = false;
    bool highBytes = false;
};
CrlfBody CrlfText(const QString& body);

// The extra "." at the start of each line that begins with one, so that no line of the text
// can end the data early (the server removes it again). The second form takes the count of
// such lines from a scan already made.
QByteArray WithLeadingDotsDoubled(const QByteArray& text);
QByteArray WithLeadingDotsDoubled(const QByteArray& text, qsizetype leadingDots);

// The message text as it goes out after "DATA" without a transfer encoding: both steps above.
// Only the copy on the wire changes, never the message.
QByteArray WireBody(const QString& body);

// The body cut for the socket: in one piece when it fits into pieceBytes; otherwise as many
// full pieces as fit and then the rest, which may be empty. Cut at byte counts, wherever they
// fall in a line. The pieces are views into body.
QList<QByteArrayView> BodyPieces(const QByteArray& body, qsizetype pieceBytes);

}  // namespace nimbrel
