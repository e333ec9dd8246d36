#include "tools/nimbrel-pgp/KeyListing.h"

#include <QDateTime>

namespace nimbrel {

namespace {

// "pub" + blanks + size: the size ends in column 9. Sizes of five digits keep two blanks, so the
// user ID still follows the fourth blank.
QString sizeField(unsigned int bits) {
    const QString size = QString::number(bits);
    return QStringLiteral("pub") +
           QString(std::max<qsizetype>(6 - size.size(), 2), QLatin1Char(' ')) + size;
}

QString dateField(qint64 created) {
    return QDateTime::fromSecsSinceEpoch(created, Qt::UTC).toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

QStringList keyListingLines(const ListedKey& key) {
    const QString head = sizeField(key.bits) + QLatin1Char('/') + key.keyId.toUpper() +
                         QLatin1Char(' ') + dateField(key.created) + QLatin1Char(' ');
    const QString indent(head.size(), QLatin1Char(' '));
    QStringList userIds = key.userIds;
    if (key.revoked) {
        userIds.prepend(QStringLiteral("*** KEY REVOKED ***"));
    }
    QStringList lines;
    lines.append(head + userIds.value(0));
    for (qsizetype i = 1; i < userIds.size(); ++i) {
        lines.append(indent + userIds.at(i));
    }
    return lines;
}

QString formatKeyListing(const QString& keyRing, const QList<ListedKey>& keys) {
    QString listing = QStringLiteral("Key ring: '%1'\n").arg(keyRing);
    listing += QStringLiteral("Type bits/keyID    Date       User ID\n");
    for (const ListedKey& key : keys) {
        for (const QString& line : keyListingLines(key)) {
            listing += line + QLatin1Char('\n');
        }
    }
    listing += keys.size() == 1 ? QStringLiteral("1 matching key found.\n")
                                : QStringLiteral("%1 matching keys found.\n").arg(keys.size());
    return listing;
}

}  // namespace nimbrel
