#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace nimbrel {

// The PGP 2.x key listing ("-kv"), which the program keeps as PUBKEYS.OUT and whose "pub" lines
// its key chooser reads:
//
//   Key ring: '/home/me/.gnupg/pubring.kbx'
//   Type bits/keyID    Date       User ID
//   pub  1024/1234ABCD 1996/03/01 First User ID <first@example.org>
//                                 Second User ID
//   pub   768/89ABCDEF 1995/11/20 Another <another@example.org>
//   2 matching keys found.
//
// The key size ends in column 9, so the user ID follows the fourth blank of a line whose key
// size has four digits and the fifth when it has three. The secret ring ("-kv ID secring.pgp")
// is listed the same way with "sec" in place of "pub".

struct ListedKey {
    unsigned int bits = 0;
    QString keyId;       // 8 hex digits
    qint64 created = 0;  // seconds since 1970, shown as the UTC date
    bool revoked = false;
    QStringList userIds;
    bool secret = false;  // listed from the secret ring
};

// A user ID as the listing and the messages show it: on one line whatever it holds. Control
// characters (C0, DEL, C1, the Unicode line and paragraph separators) and the backslash are
// escaped as gpg's colon listing escapes them ("\n", "\r", "\f", "\v", "\b", "\0", else "\x"
// and two hex digits per UTF-8 byte), so a user ID cannot add lines of its own to the listing.
QString escapedUserId(const QString& userId);

// The whole listing, one line per entry, each ending in "\n".
QString formatKeyListing(const QString& keyRing, const QList<ListedKey>& keys);

// The "pub" (or "sec") line and the lines of further user IDs of one key, each user ID escaped. A
// revoked key shows
// "*** KEY REVOKED ***" in place of its first user ID and all its user IDs below.
QStringList keyListingLines(const ListedKey& key);

}  // namespace nimbrel
