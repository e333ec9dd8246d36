#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <deque>
#include <memory>

struct evp_pkey_st;

namespace nimbrel {

// What one hop learns when it opens a Type II packet, read the way the published format
// describes it (independently of the code that builds packets).
struct MixHopView {
    QString error;  // why the hop drops the packet; empty when it can use it
    int type = -1;  // 0 intermediate, 1 final, 2 final of a message in several packets
    QByteArray packetId;
    QString nextAddress;
    QByteArray messageId;
    int chunkNumber = 0;
    int chunkCount = 0;
    QDate stamped;
    QByteArray next;   // the packet as the next hop receives it (type 0)
    QByteArray chunk;  // the part of the message the body carries (types 1 and 2)
};

// A remailer of the tests: a fresh RSA key pair of the given size, its pubring.mix entry, and
// the decryption a real remailer does on a packet sent to it.
class MixTestRemailer {
  public:
    MixTestRemailer(const QString& name, int bits = 1024,
                    const QString& flags = QStringLiteral("C"));
    ~MixTestRemailer();

    QString name() const { return m_name; }
    QString address() const { return m_name + QStringLiteral("@mix.test"); }
    QString keyId() const { return m_keyId; }
    // "name address keyid version flags dates" and the key block under it.
    QByteArray pubringEntry() const;
    QByteArray listLine() const;

    MixHopView open(const QByteArray& packet) const;

  private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    QString m_name;
    QString m_flags;
    std::unique_ptr<evp_pkey_st, Free> m_key;
    QByteArray m_keyPacket;
    QString m_keyId;
};

// Remailers mix0, mix1, ... made once per test program (key generation is the slow part), at
// least count of them.
const std::deque<MixTestRemailer>& sharedMixTestRemailers(std::size_t count);

// The packet in a transport mail body; empty with error set when its length or digest is wrong.
QByteArray mixPacketFromWire(const QByteArray& wire, QString& error);

}  // namespace nimbrel
