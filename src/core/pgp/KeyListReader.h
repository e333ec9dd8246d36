#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The key list PUBKEYS.OUT: PGP's key listing ("-kv") kept in the program directory.

// The key list of the program directory: an existing file of that name in any letter case,
// else the path where a new one is made.
QString keyListFilePath(const QString& programDirectory);

// The user IDs of a listing's "pub" lines (or, with kind "sec", of a secret ring listing's
// "sec" lines), in file order. A "pub" line has the layout "pub", blanks, the key size ending in
// column 9, "/", key ID, blank, date, blank, user ID; headings and the indented lines of further
// user IDs are not keys of their own.
QStringList keyListUserIds(const QStringList& lines, QLatin1StringView kind = QLatin1String("pub"));

}  // namespace nimbrel
