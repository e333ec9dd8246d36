/*
 * Plays the receiving end of a remailer chain with RSA keys made on the spot. A remailer publishes
 * its key through listLine() and pubringEntry(); mixPacketFromWire() turns a mailed message back
 * into a binary packet, and open() peels one layer off it with the private key. For an
 * intermediate hop the result holds the packet for the next remailer, which goes into that
 * remailer's open(); for a final hop it holds the chunk of the message. Failures are reported as
 * text in an error string.
 */
#include "tests/support/MixTestRemailer.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace nimbrel {

namespace {

// The header's 20 slots of 512 bytes take 10240 bytes, as much as the body, so a packet is 20480
// bytes.
constexpr int SlotSize = 512;
constexpr int Slots = 20;
constexpr int HeaderSize = SlotSize * Slots;
constexpr int BodySize = 10240;

// Pads with zero bytes on the left up to size: the exponent 65537 in 128 bytes is 125 zeros, then
// 01 00 01. OpenSSL allocates the number because the pointer goes in null, so it is freed here.
QByteArray bigEndian(const EVP_PKEY* key, const char* name, int size) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    QByteArray bytes(size, '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char*>(bytes.data()), size);
    BN_free(number);
    return bytes;
}

// Needs a 24-byte key, an 8-byte IV and data in whole 8-byte blocks.
QByteArray tripleDesDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& data) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray out(data.size(), '\0');
    int written = 0;
    EVP_DecryptInit_ex(context, EVP_des_ede3_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // With padding on, the update would hold back the last block; off, it yields as many bytes as
    // it was given and needs no final call.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(context);
    return out;
}

QByteArray md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

}  // namespace

void MixTestRemailer::Free::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

MixTestRemailer::MixTestRemailer(const QString& name, int bits, const QString& flags)
    : m_name(name), m_flags(flags), m_key(EVP_RSA_gen(static_cast<unsigned int>(bits))) {
    // Modulus and exponent each take the full key width. For 1024 bits the key packet is 2 + 128 +
    // 128 = 258 bytes, led by the bit count in little-endian order.
    const int size = bits / 8;
    const QByteArray parts = bigEndian(m_key.get(), OSSL_PKEY_PARAM_RSA_N, size) +
                             bigEndian(m_key.get(), OSSL_PKEY_PARAM_RSA_E, size);
    QByteArray length(2, '\0');
    qToLittleEndian(static_cast<quint16>(bits), length.data());
    m_keyPacket = length + parts;
    // The ID digests modulus and exponent without the two length bytes.
    m_keyId = QString::fromLatin1(md5(parts).toHex());
}

MixTestRemailer::~MixTestRemailer() = default;

QByteArray MixTestRemailer::listLine() const {
    return QStringLiteral("%1 %2 %3 2:3.1 %4 2026-12-01 2027-12-01")
        .arg(m_name, address(), m_keyId, m_flags)
        .toLatin1();
}

QByteArray MixTestRemailer::pubringEntry() const {
    // The size line counts the decoded bytes, not the base64 text: 258 bytes become 344
    // characters, written as eight lines of 40 and one of 24.
    QByteArray entry = listLine() + "\n\n-----Begin Mix Key-----\n" + m_keyId.toLatin1() + "\n" +
                       QByteArray::number(m_keyPacket.size()) + "\n";
    const QByteArray encoded = m_keyPacket.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 40) {
        entry += encoded.mid(at, 40) + "\n";
    }
    return entry + "-----End Mix Key-----\n\n";
}

// Reads only the first slot with the RSA key; the 3DES key found there opens the rest. When a
// check fails, error is set and the fields read before it stay filled.
MixHopView MixTestRemailer::open(const QByteArray& packet) const {
    MixHopView view;
    if (packet.size() != HeaderSize + BodySize) {
        view.error = QStringLiteral("packet size %1").arg(packet.size());
        return view;
    }
    // Public key ID, RSA data length, RSA data, IV, encrypted part, padding.
    const QByteArray slot = packet.left(SlotSize);
    if (slot.left(16).toHex() != m_keyId.toLatin1()) {
        view.error = QStringLiteral("not my key ID");
        return view;
    }
    // The cast keeps 128 from reading as -128 where char is signed. Only a 1024-bit key has RSA
    // data of this length, so open() needs a remailer made with that size.
    const int rsaLength = static_cast<unsigned char>(slot.at(16));
    if (rsaLength != 128) {
        view.error = QStringLiteral("RSA length %1").arg(rsaLength);
        return view;
    }
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(m_key.get(), nullptr);
    EVP_PKEY_decrypt_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
    QByteArray slotKey(128, '\0');
    // Goes in as the room in slotKey and comes back as the length of the decrypted data, which has
    // to be a 3DES key of 24 bytes.
    size_t size = 128;
    const int decrypted =
        EVP_PKEY_decrypt(context, reinterpret_cast<unsigned char*>(slotKey.data()), &size,
                         reinterpret_cast<const unsigned char*>(slot.constData() + 17), 128);
    EVP_PKEY_CTX_free(context);
    if (decrypted != 1 || size != 24) {
        view.error = QStringLiteral("RSA part does not hold a 24-byte key");
        return view;
    }
    slotKey.truncate(24);
    // The RSA data fills bytes 17 to 144, so the IV starts at 145 and the encrypted part at 153;
    // it ends at 480, leaving 31 bytes of padding.
    const QByteArray part = tripleDesDecrypt(slotKey, slot.mid(145, 8), slot.mid(153, 328));

    view.packetId = part.left(16);
    const QByteArray key = part.mid(16, 24);
    view.type = static_cast<unsigned char>(part.at(40));
    // Runs along the decrypted part behind ID, key and type (16 + 24 + 1 bytes). Each branch moves
    // it past its own fields to the timestamp: 273 for type 0, 65 for type 1, 67 for type 2.
    qsizetype at = 41;
    QByteArray ivs;
    if (view.type == 0) {
        // Nineteen IVs of 8 bytes, one for each slot after the first.
        ivs = part.mid(at, 152);
        const QByteArray address = part.mid(at + 152, 80);
        view.nextAddress = QString::fromLatin1(address.left(address.indexOf('\0')));
        at += 232;
    } else if (view.type == 1 || view.type == 2) {
        if (view.type == 2) {
            view.chunkNumber = static_cast<unsigned char>(part.at(at));
            view.chunkCount = static_cast<unsigned char>(part.at(at + 1));
            at += 2;
        }
        view.messageId = part.mid(at, 16);
        ivs = part.mid(at + 16, 8);
        at += 24;
    } else {
        view.error = QStringLiteral("packet type %1").arg(view.type);
        return view;
    }
    const QByteArray stamp = part.mid(at, 7);
    // The literal's explicit zero byte counts, so five bytes are compared; the two after them are
    // the day number, where 1 means 2 January 1970.
    if (!stamp.startsWith(QByteArrayLiteral("0000\0"))) {
        view.error = QStringLiteral("no timestamp");
        return view;
    }
    view.stamped = QDate(1970, 1, 1).addDays(qFromLittleEndian<quint16>(stamp.constData() + 5));
    at += 7;
    // The digest covers everything before it, timestamp included, so at has to be past the stamp
    // first. For type 0 that is the first 280 bytes.
    if (md5(part.left(at)) != part.mid(at, 16)) {
        view.error = QStringLiteral("header digest mismatch");
        return view;
    }

    const QByteArray body = packet.mid(HeaderSize);
    if (view.type == 0) {
        QByteArray next;
        // Slot i moves up to place i - 1, so the next remailer finds its own slot in front.
        for (int i = 1; i < Slots; ++i) {
            next += tripleDesDecrypt(key, ivs.mid(qsizetype{i - 1} * 8, 8),
                                     packet.mid(qsizetype{i} * SlotSize, SlotSize));
        }
        // The filler brings the header back to 20 slots; without it the next open() would refuse
        // the packet for its size.
        next += QByteArray(SlotSize, '\x5a');  // stands for the padding the remailer adds
        // The body shares the last IV with slot 19.
        view.next = next + tripleDesDecrypt(key, ivs.right(8), body);
        return view;
    }
    const QByteArray plain = tripleDesDecrypt(key, ivs, body);
    // The body starts with its length in four little-endian bytes, so at most 10236 bytes of
    // content fit; what follows them is dropped.
    const quint32 length = qFromLittleEndian<quint32>(plain.constData());
    if (length > BodySize - 4) {
        view.error = QStringLiteral("body length %1").arg(length);
        return view;
    }
    view.chunk = plain.mid(4, length);
    return view;
}

// Remailers are made once per process and kept, so the result can hold more than count. Growing a
// deque at its end leaves references to earlier elements valid.
const std::deque<MixTestRemailer>& sharedMixTestRemailers(std::size_t count) {
    static std::deque<MixTestRemailer> made;
    while (made.size() < count) {
        made.emplace_back(QStringLiteral("mix%1").arg(made.size()));
    }
    return made;
}

// error has to come in empty: it is not cleared here, and any text left in it makes the result
// empty even for a good packet.
QByteArray mixPacketFromWire(const QByteArray& wire, QString& error) {
    const QList<QByteArray> lines = wire.split('\n');
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == "-----BEGIN REMAILER MESSAGE-----") {
            // The search goes on after a match, so the last begin line counts.
            begin = i;
        }
    }
    // Length, digest and at least one more line have to follow, which keeps the fixed offsets
    // below in range.
    if (begin < 0 || begin + 3 >= lines.size()) {
        error = QStringLiteral("no remailer message");
        return {};
    }
    QByteArray encoded;
    qsizetype i = begin + 3;
    for (; i < lines.size() && lines.at(i).trimmed() != "-----END REMAILER MESSAGE-----"; ++i) {
        if (lines.at(i).trimmed().size() > 40) {
            error = QStringLiteral("base64 line longer than 40");
            return {};
        }
        encoded += lines.at(i).trimmed();
    }
    const QByteArray packet = QByteArray::fromBase64(encoded);
    if (i == lines.size()) {
        error = QStringLiteral("no end line");
    } else if (lines.at(begin + 1).trimmed() != QByteArray::number(packet.size())) {
        error = QStringLiteral("length line %1 for %2 bytes")
                    .arg(QString::fromLatin1(lines.at(begin + 1).trimmed()))
                    .arg(packet.size());
    } else if (QByteArray::fromBase64(lines.at(begin + 2).trimmed()) != md5(packet)) {
        error = QStringLiteral("packet digest mismatch");
    }
    return error.isEmpty() ? packet : QByteArray();
}

}  // namespace nimbrel
