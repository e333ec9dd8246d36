#include "core/remailers/mix/MixPacket.h"

#include <QtEndian>

#include <array>

namespace nimbrel {

namespace {

constexpr int PacketIdSize = 16;
constexpr int KeySize = 24;
constexpr int IvSize = 8;
constexpr int MessageIdSize = 16;
constexpr int EncryptedPartSize = 328;
constexpr int RsaPartSize = MixKeyBits / 8;
constexpr char IntermediateHop = 0;
constexpr char FinalHop = 1;
constexpr char FinalHopPartial = 2;

// The random source failing is reported once, at the end, instead of through every helper.
class Randomness {
  public:
    QByteArray bytes(qsizetype count) {
        std::optional<QByteArray> got = mixRandomBytes(count);
        if (!got) {
            m_failed = true;
            return QByteArray(count, '\0');
        }
        return *got;
    }
    bool failed() const { return m_failed; }

  private:
    bool m_failed = false;
};

QByteArray field(const QString& text) {
    QByteArray bytes = text.toLatin1();
    bytes.append(MixFieldSize - bytes.size(), '\0');
    return bytes;
}

QString fieldError(const QStringList& texts) {
    for (const QString& text : texts) {
        if (text.size() > MixFieldSize) {
            return QStringLiteral(
                       "\"%1\" is longer than the %2 characters a Mixmaster field holds.")
                .arg(text)
                .arg(MixFieldSize);
        }
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                return QStringLiteral("\"%1\" holds a character a Mixmaster field cannot carry.")
                    .arg(text);
            }
        }
    }
    if (texts.size() > 255) {
        return QStringLiteral("More than 255 fields do not fit in a Mixmaster message.");
    }
    return {};
}

QByteArray littleEndian16(int value) {
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian(static_cast<quint16>(value), bytes.data());
    return bytes;
}

QByteArray littleEndian32(qsizetype value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(static_cast<quint32>(value), bytes.data());
    return bytes;
}

// The marker and day count a remailer reads as the packet's date, up to three days earlier.
QByteArray timestamp(QDate today, Randomness& random) {
    const auto back = static_cast<unsigned char>(random.bytes(1).at(0)) % 4;
    const qint64 days = QDate(1970, 1, 1).daysTo(today) - back;
    return QByteArrayLiteral("0000\0") + littleEndian16(static_cast<int>(days));
}

// One hop's 512-byte header slot: its key ID, the RSA-encrypted key of the slot, and the
// encrypted part that tells the hop its packet ID, its key for the rest of the packet and what
// to do next. info is the part that depends on the packet type.
QByteArray headerSlot(const MixKey& hop, const QByteArray& packetId, const QByteArray& key,
                      char type, const QByteArray& info, QDate today, Randomness& random,
                      QString& error) {
    QByteArray part = packetId + key + type + info + timestamp(today, random);
    part += mixMd5(part);
    part += random.bytes(EncryptedPartSize - part.size());

    const QByteArray slotKey = random.bytes(KeySize);
    const QByteArray slotIv = random.bytes(IvSize);
    const std::optional<QByteArray> sealed = hop.rsa.encrypt(slotKey);
    if (!sealed || sealed->size() != RsaPartSize) {
        error = QStringLiteral("The key of %1 could not encrypt.").arg(hop.name);
        return {};
    }
    QByteArray slot = hop.keyIdBytes() + char(RsaPartSize) + *sealed + slotIv +
                      tripleDesCbcEncrypt(slotKey, slotIv, part);
    slot += random.bytes(MixHeaderSlotSize - slot.size());
    return slot;
}

// A packet on its way in: the header slots and the body as the next hop to receive it sees
// them.
struct Layers {
    std::array<QByteArray, MixHeaderSlots> sections;
    QByteArray body;
    int used = 1;  // the leading sections that belong to a hop; the rest are random bytes
};

// The final hop's slot and body, shared by all copies of one chunk so that the last hop sees
// the same packet ID and delivers the chunk once.
Layers finalLayers(const MixKey& last, const QByteArray& chunk, int number, int count,
                   const QByteArray& messageId, QDate today, Randomness& random, QString& error) {
    const QByteArray key = random.bytes(KeySize);
    const QByteArray iv = random.bytes(IvSize);
    QByteArray info = messageId + iv;
    char type = FinalHop;
    if (count > 1) {
        type = FinalHopPartial;
        info = QByteArray(1, char(number)) + char(count) + info;
    }
    Layers layers;
    layers.sections[0] =
        headerSlot(last, random.bytes(PacketIdSize), key, type, info, today, random, error);
    for (int i = 1; i < MixHeaderSlots; ++i) {
        layers.sections[i] = random.bytes(MixHeaderSlotSize);
    }
    QByteArray body = littleEndian32(chunk.size()) + chunk;
    body += random.bytes(MixBodySize - body.size());
    layers.body = tripleDesCbcEncrypt(key, iv, body);
    return layers;
}

// Wraps the layers for one more hop in front, which learns only where to send the packet on.
Layers wrapForHop(const MixKey& hop, const QString& nextAddress, const Layers& inner, QDate today,
                  Randomness& random, QString& error) {
    const QByteArray key = random.bytes(KeySize);
    const QByteArray ivs = random.bytes(qsizetype{IvSize} * (MixHeaderSlots - 1));
    Layers outer;
    // Random bytes stay random bytes under any key, so only the sections of later hops are
    // encrypted: the hop's decryption of the others yields random bytes just the same.
    for (int i = 1; i < MixHeaderSlots; ++i) {
        outer.sections[i] =
            i - 1 < inner.used
                ? tripleDesCbcEncrypt(key, ivs.mid(qsizetype{i - 1} * IvSize, IvSize),
                                      inner.sections[i - 1])
                : inner.sections[i - 1];
    }
    outer.used = inner.used + 1;
    outer.body = tripleDesCbcEncrypt(key, ivs.right(IvSize), inner.body);
    outer.sections[0] = headerSlot(hop, random.bytes(PacketIdSize), key, IntermediateHop,
                                   ivs + field(nextAddress), today, random, error);
    return outer;
}

QString routeError(const QList<QList<MixKey>>& routes) {
    if (routes.isEmpty()) {
        return QStringLiteral("No route was given for the Mixmaster message.");
    }
    for (const QList<MixKey>& route : routes) {
        if (route.isEmpty() || route.size() > MixMaxHops) {
            return QStringLiteral("A Mixmaster chain has 1 to %1 remailers.").arg(MixMaxHops);
        }
        if (route.last().keyId != routes.first().last().keyId) {
            return QStringLiteral(
                "All copies of a Mixmaster message must end at the same "
                "remailer.");
        }
        for (const MixKey& hop : route) {
            if (hop.rsa.bits() != MixKeyBits) {
                return QStringLiteral(
                           "%1 has a %2-bit key; Nimbrel encrypts to %3-bit "
                           "Mixmaster keys only.")
                    .arg(hop.name)
                    .arg(hop.rsa.bits())
                    .arg(MixKeyBits);
            }
            if (fieldError({hop.address}).size()) {
                return fieldError({hop.address});
            }
        }
    }
    return {};
}

}  // namespace

QByteArray mixPayload(const MixDelivery& delivery, QString& error) {
    error = fieldError(delivery.destinations);
    if (error.isEmpty()) {
        error = fieldError(delivery.headerLines);
    }
    if (!error.isEmpty()) {
        return {};
    }
    QByteArray payload(1, char(delivery.destinations.size()));
    for (const QString& destination : delivery.destinations) {
        payload += field(destination);
    }
    payload += char(delivery.headerLines.size());
    for (const QString& line : delivery.headerLines) {
        payload += field(line);
    }
    return payload + delivery.body;
}

MixMessage buildMixMessage(const QList<QList<MixKey>>& routes, const QByteArray& payload,
                           QDate today) {
    MixMessage message;
    message.error = routeError(routes);
    const qsizetype count =
        std::max<qsizetype>(1, (payload.size() + MixChunkSize - 1) / MixChunkSize);
    if (message.error.isEmpty() && count > MixMaxChunks) {
        message.error = QStringLiteral(
                            "The message is larger than the %1 bytes a Mixmaster "
                            "message carries.")
                            .arg(qsizetype(MixMaxChunks) * MixChunkSize);
    }
    if (!message.error.isEmpty()) {
        return message;
    }
    Randomness random;
    const QByteArray messageId = random.bytes(MessageIdSize);
    const MixKey& last = routes.first().last();
    for (qsizetype number = 1; number <= count; ++number) {
        const Layers deepest = finalLayers(
            last, payload.mid((number - 1) * MixChunkSize, MixChunkSize), static_cast<int>(number),
            static_cast<int>(count), messageId, today, random, message.error);
        for (const QList<MixKey>& route : routes) {
            Layers layers = deepest;
            for (qsizetype hop = route.size() - 2; hop >= 0; --hop) {
                layers = wrapForHop(route.at(hop), route.at(hop + 1).address, layers, today, random,
                                    message.error);
            }
            QByteArray packet;
            packet.reserve(MixPacketSize);
            for (const QByteArray& slot : layers.sections) {
                packet += slot;
            }
            message.mails.append({route.first().address, packet + layers.body});
        }
    }
    if (random.failed()) {
        message.error = QStringLiteral("The system's random source gave no random bytes.");
    }
    if (!message.error.isEmpty()) {
        message.mails.clear();
    }
    return message;
}

QByteArray mixWireBody(const QByteArray& packet) {
    QByteArray wire = QByteArrayLiteral(
        "::\r\nRemailer-Type: Mixmaster 3.0\r\n\r\n-----BEGIN REMAILER MESSAGE-----\r\n");
    wire += QByteArray::number(packet.size()) + "\r\n";
    wire += mixMd5(packet).toBase64() + "\r\n";
    const QByteArray encoded = packet.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 40) {
        wire += encoded.mid(at, 40) + "\r\n";
    }
    return wire + "-----END REMAILER MESSAGE-----\r\n";
}

}  // namespace nimbrel
