#include "core/remailers/mix/MixKeyRing.h"

#include <QRegularExpression>

namespace nimbrel {

namespace {

const QByteArray BlockBegin = QByteArrayLiteral("-----Begin Mix Key-----");
const QByteArray BlockEnd = QByteArrayLiteral("-----End Mix Key-----");

QStringList wordsOf(const QByteArray& line) {
    return QString::fromLatin1(line).split(QRegularExpression(QStringLiteral("\\s+")),
                                           Qt::SkipEmptyParts);
}

bool isListLine(const QStringList& words) {
    static const QRegularExpression keyIdForm(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return words.size() >= 4 && words.at(1).contains(u'@') &&
           keyIdForm.match(words.at(2)).hasMatch();
}

struct ListLine {
    MixKey key;
    QString error;
};

ListLine parseListLine(const QStringList& words) {
    ListLine line;
    MixKey& key = line.key;
    key.name = words.at(0);
    key.address = words.at(1);
    key.keyId = words.at(2).toLower();
    key.version = words.at(3);
    // The flags are optional; a word that reads as a date is the first date.
    int next = 4;
    const auto dateAt = [&words](int index) {
        return QDate::fromString(words.value(index), QStringLiteral("yyyy-MM-dd"));
    };
    if (next < words.size() && !dateAt(next).isValid()) {
        key.flags = words.at(next++);
    }
    if (next < words.size()) {
        key.validFrom = dateAt(next++);
        if (!key.validFrom.isValid()) {
            line.error = QStringLiteral("its list line has an unreadable date");
        }
    }
    if (next < words.size()) {
        key.expires = dateAt(next++);
        if (!key.expires.isValid()) {
            line.error = QStringLiteral("its list line has an unreadable date");
        }
    }
    return line;
}

// The key block's lines between its markers: key ID, length, base64 key. "" or why not.
QString readBlock(const QList<QByteArray>& block, MixKey& key) {
    if (block.size() < 3) {
        return QStringLiteral("its key block is incomplete");
    }
    if (QString::fromLatin1(block.at(0).trimmed()).toLower() != key.keyId) {
        return QStringLiteral("its key block has another key ID than its list line");
    }
    bool numeric = false;
    const int length = block.at(1).trimmed().toInt(&numeric);
    QByteArray encoded;
    for (qsizetype i = 2; i < block.size(); ++i) {
        encoded += block.at(i).trimmed();
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!numeric || !decoded || decoded.decoded.size() != length || length < 4) {
        return QStringLiteral("its key block is damaged");
    }
    const QByteArray& packet = decoded.decoded;
    const int bits =
        static_cast<unsigned char>(packet.at(0)) | (static_cast<unsigned char>(packet.at(1)) << 8);
    const qsizetype partSize = (bits + 7) / 8;
    if (bits < 512 || packet.size() != 2 + 2 * partSize) {
        return QStringLiteral("its key block is damaged");
    }
    const QByteArray parts = packet.mid(2);
    if (mixMd5(parts).toHex() != key.keyId.toLatin1()) {
        return QStringLiteral("its key does not match its key ID");
    }
    const std::optional<MixRsaKey> rsa =
        MixRsaKey::fromParts(parts.left(partSize), parts.mid(partSize));
    if (!rsa || rsa->bits() != bits) {
        return QStringLiteral("its key is not a usable RSA key");
    }
    key.rsa = *rsa;
    return {};
}

QHash<QString, QString> listLinesByName(const QByteArray& typeTwoList) {
    QHash<QString, QString> lines;
    for (const QByteArray& raw : typeTwoList.split('\n')) {
        const QStringList words = wordsOf(raw);
        if (isListLine(words)) {
            lines.insert(words.at(0), parseListLine(words).key.listLine());
        }
    }
    return lines;
}

}  // namespace

QString MixKey::listLine() const {
    QStringList words{name, address, keyId, version};
    if (!flags.isEmpty()) {
        words << flags;
    }
    if (validFrom.isValid()) {
        words << validFrom.toString(Qt::ISODate);
    }
    if (expires.isValid()) {
        words << expires.toString(Qt::ISODate);
    }
    return words.join(u' ');
}

const MixKey* MixKeyRing::named(const QString& nameOrAddress) const {
    for (const MixKey& key : keys) {
        if (key.name == nameOrAddress || key.address == nameOrAddress) {
            return &key;
        }
    }
    return nullptr;
}

MixKeyRing readMixKeyRing(const QByteArray& pubring, const QByteArray* typeTwoList) {
    MixKeyRing ring;
    const QHash<QString, QString> listed =
        typeTwoList ? listLinesByName(*typeTwoList) : QHash<QString, QString>();
    const QList<QByteArray> lines = pubring.split('\n');
    std::optional<ListLine> pending;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const QStringList words = wordsOf(line);
        if (isListLine(words)) {
            pending = parseListLine(words);
            continue;
        }
        if (line != BlockBegin) {
            continue;
        }
        // A block ends at its end line; the next entry's list line or block ends it too, as
        // damaged, so that one broken entry does not take the next one with it.
        QList<QByteArray> block;
        bool ended = false;
        while (++i < lines.size()) {
            const QByteArray inside = lines.at(i).trimmed();
            if (inside == BlockEnd) {
                ended = true;
                break;
            }
            if (inside == BlockBegin || isListLine(wordsOf(inside))) {
                --i;
                break;
            }
            block << inside;
        }
        if (!pending) {
            ring.refused << QStringLiteral("A key block without its list line was left out.");
            continue;
        }
        ListLine entry = *std::exchange(pending, std::nullopt);
        QString why = entry.error;
        if (!ended) {
            why = QStringLiteral("its key block has no end");
        }
        if (why.isEmpty()) {
            why = readBlock(block, entry.key);
        }
        if (why.isEmpty() && typeTwoList) {
            const QString listedLine = listed.value(entry.key.name);
            if (listedLine.isEmpty()) {
                why = QStringLiteral("type2.list does not list it");
            } else if (listedLine != entry.key.listLine()) {
                why = QStringLiteral("its key does not match its line in type2.list");
            }
        }
        if (!why.isEmpty()) {
            ring.refused
                << QStringLiteral("%1 (%2): %3.").arg(entry.key.name, entry.key.address, why);
            continue;
        }
        ring.keys << entry.key;
    }
    return ring;
}

}  // namespace nimbrel
