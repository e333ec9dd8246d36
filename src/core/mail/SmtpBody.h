#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace nimbrel {

// The message text as it goes out after "DATA": UTF-8, every line end a CRLF, and every line
// that begins with "." given one more "." so that no line of the text can end the data early
// (the server removes it again). Only the copy on the wire changes, never the message.
QByteArray WireBody(const QString& body);
// The two steps of WireBody, for a body that is encoded between them: the text as UTF-8 with
// every line end a CRLF, and the extra "." at the start of each line that begins with one.
QByteArray CrlfText(const QString& body);
QByteArray WithLeadingDotsDoubled(const QByteArray& text);

// The body cut for the socket: in one piece when it fits into pieceBytes; otherwise as many
// full pieces as fit and then the rest, which may be empty. Cut at byte counts, wherever they
// fall in a line. The pieces are views into body.
QList<QByteArrayView> BodyPieces(const QByteArray& body, qsizetype pieceBytes);

}  // namespace nimbrel
