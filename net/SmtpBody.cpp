#include "net/SmtpBody.h"

QByteArray WireBody(const QString& body) {
    const QByteArray text = body.toUtf8();
    QByteArray wire;
    wire.reserve(text.size() + text.size() / 32 + 2);
    bool atLineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
                ++i;
            }
            wire += "\r\n";
            atLineStart = true;
            continue;
        }
        if (atLineStart && c == '.') {
            wire += '.';
        }
        wire += c;
        atLineStart = false;
    }
    return wire;
}

QList<QByteArray> BodyPieces(const QByteArray& body, qsizetype pieceBytes) {
    if (body.size() <= pieceBytes) {
        return {body};
    }
    QList<QByteArray> pieces;
    const qsizetype fullPieces = body.size() / pieceBytes;
    for (qsizetype i = 0; i < fullPieces; ++i) {
        pieces.append(body.sliced(i * pieceBytes, pieceBytes));
    }
    pieces.append(body.sliced(fullPieces * pieceBytes));
    return pieces;
}
