#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// What the key chooser and the multiple-key dialog do with the user IDs, apart from their windows.

// The user IDs of the key list PUBKEYS.OUT in the program directory, one per public key, in file
// order. Throws RuntimeFailure when the file cannot be read.
QStringList KeyChooserEntries(const QString& programDirectory);

// A double-clicked user ID: its e-mail address with the angle brackets ("<" up to the end), or
// the whole user ID when it holds no blank followed by "<".
QString AddressOfUserId(const QString& userId);

// The multiple-key box after the List button returned chosen: a blank and chosen in double
// quotes appended, escaped so that the box's words keep chosen as one argument.
QString WithListedKey(const QString& typed, const QString& chosen);

// The user IDs the multiple-key dialog hands on: what was typed, then the own user ID in double
// quotes when "Encrypt to self" is checked, without outer blanks.
QString MultipleKeyIds(const QString& typed, bool encryptToSelf, const QString& ownKeyId);

}  // namespace nimbrel
