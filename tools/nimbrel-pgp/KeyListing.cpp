/*
 * Formats keys as the lines of the PGP 2.x listing. formatKeyListing puts the heading and the
 * count around the lines that keyListingLines makes for each key, and those lines can also be used
 * alone. User IDs stay raw in ListedKey and are escaped once, while the lines are built, so
 * callers must not escape them beforehand.
 */
#include "tools/nimbrel-pgp/KeyListing.h"

#include <QDateTime>
#include <utility>

namespace nimbrel {

namespace {

// The backslash is included so that escapes stay unambiguous: a line feed shows as "\n", while a
// backslash followed by the letter n shows as "\x5cn".
bool needsEscape(QChar c) {
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029 ||
           code == u'\\';
}

// The escapes gpg gives these characters a name of their own.
const char* namedEscape(QChar c) {
    static constexpr std::pair<char16_t, const char*> Named[] = {
        {u'\n', "\\n"}, {u'\r', "\\r"}, {u'\f', "\\f"},
        {u'\v', "\\v"}, {u'\b', "\\b"}, {u'\0', "\\0"},
    };
    for (const auto& [code, escape] : Named) {
        if (c.unicode() == code) {
            return escape;
        }
    }
    return nullptr;
}

// "pub" or "sec" + blanks + size: the size ends in column 9. Sizes of five digits keep two
// blanks, so the user ID still follows the fourth blank.
QString sizeField(const ListedKey& key) {
    // 1024 gets two blanks and 768 three, both ending in column 9; 16384 gets two and ends in
    // column 10.
    const QString size = QString::number(key.bits);
    return (key.secret ? QStringLiteral("sec") : QStringLiteral("pub")) +
           QString(std::max<qsizetype>(6 - size.size(), 2), QLatin1Char(' ')) + size;
}

QString dateField(qint64 created) {
    return QDateTime::fromSecsSinceEpoch(created, Qt::UTC).toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

QString escapedUserId(const QString& userId) {
    QString shown;
    shown.reserve(userId.size());
    for (const QChar c : userId) {
        if (!needsEscape(c)) {
            shown += c;
            continue;
        }
        if (const char* named = namedEscape(c)) {
            shown += QLatin1String(named);
            continue;
        }
        // A character without a name is escaped byte by byte in UTF-8: U+2028 becomes
        // "\xe2\x80\xa8". The cast keeps bytes from 0x80 up from being formatted as negative
        // numbers. Surrogate halves never come here, as needsEscape passes them through unchanged.
        for (const char byte : QString(c).toUtf8()) {
            shown += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(byte), 2, 16,
                                                 QLatin1Char('0'));
        }
    }
    return shown;
}

QStringList keyListingLines(const ListedKey& key) {
    const QString head = sizeField(key) + QLatin1Char('/') + key.keyId.toUpper() +
                         QLatin1Char(' ') + dateField(key.created) + QLatin1Char(' ');
    // Further user IDs line up under the first: with a four-digit size and an eight-digit key ID
    // the head is 30 characters wide.
    const QString indent(head.size(), QLatin1Char(' '));
    QStringList userIds;
    for (const QString& userId : key.userIds) {
        userIds.append(escapedUserId(userId));
    }
    if (key.revoked) {
        // Prepended after the escaping, so the notice takes the key's first line and the real user
        // IDs all move to lines of their own.
        userIds.prepend(QStringLiteral("*** KEY REVOKED ***"));
    }
    QStringList lines;
    // value(0) gives an empty string for a key without user IDs, so such a key still gets its
    // line.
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
