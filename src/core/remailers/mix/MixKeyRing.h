#pragma once

#include "core/remailers/mix/MixCrypto.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace nimbrel {

// One remailer's Type II key as pubring.mix publishes it: the list line ("name address keyid
// version flags [valid-from [expires]]") and the key block under it.
struct MixKey {
    QString name;
    QString address;
    QString keyId;  // 32 lowercase hex digits, the MD5 of modulus and exponent
    QString version;
    QString flags;
    QDate validFrom;
    QDate expires;
    MixRsaKey rsa;

    QByteArray keyIdBytes() const { return QByteArray::fromHex(keyId.toLatin1()); }
    // The line type2.list and pubring.mix give the key, rebuilt from its parts.
    QString listLine() const;
    bool hasFlag(QChar flag) const { return flags.contains(flag); }
};

// The keys of a pubring.mix, each checked against its own key block, and, when a type2.list is
// given, against the line that list has for the remailer. A key that fails a check is not
// taken; refused says which and why, one line each.
struct MixKeyRing {
    QList<MixKey> keys;
    QStringList refused;

    const MixKey* named(const QString& nameOrAddress) const;
};

MixKeyRing readMixKeyRing(const QByteArray& pubring, const QByteArray* typeTwoList = nullptr);

}  // namespace nimbrel
