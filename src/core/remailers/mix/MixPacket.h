#pragma once

#include "core/remailers/mix/MixKeyRing.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace nimbrel {

// Sizes of a Type II packet: 20 header slots of 512 bytes, then a 10,240-byte body that holds
// a 4-byte length and up to 10,236 bytes of the message.
inline constexpr int MixHeaderSlotSize = 512;
inline constexpr int MixHeaderSlots = 20;
inline constexpr int MixBodySize = 10240;
inline constexpr int MixPacketSize = MixHeaderSlots * MixHeaderSlotSize + MixBodySize;
inline constexpr int MixChunkSize = MixBodySize - 4;
inline constexpr int MixMaxHops = MixHeaderSlots;
inline constexpr int MixMaxChunks = 255;
inline constexpr int MixFieldSize = 80;
// The only key size whose slot layout is the published one.
inline constexpr int MixKeyBits = 1024;

// What the last hop delivers: each destination is a mail address or "post: newsgroup"; each
// header line ("Subject: ...") is put on the delivered message; the body goes as it is.
struct MixDelivery {
    QStringList destinations;
    QStringList headerLines;
    QByteArray body;
};

// The message as the packets carry it: the counted destination and header fields, then the
// body. Empty with error set when a field does not fit in its 80 bytes or is not ASCII.
QByteArray mixPayload(const MixDelivery& delivery, QString& error);

// One packet and the remailer it is mailed to.
struct MixPacketMail {
    QString firstHop;
    QByteArray packet;
};

struct MixMessage {
    QList<MixPacketMail> mails;
    QString error;
};

// The packets that carry payload through each route, first hop first; one route per copy, all
// ending at the same remailer, which then delivers the message once. Each route's packets
// come in chunk order. today is the date put into each hop's timestamp (made a little older at
// random, so that it does not tell when the message was made).
MixMessage buildMixMessage(const QList<QList<MixKey>>& routes, const QByteArray& payload,
                           QDate today);

// The mail body that carries one packet to its first hop, lines ending in CRLF.
QByteArray mixWireBody(const QByteArray& packet);

}  // namespace nimbrel
