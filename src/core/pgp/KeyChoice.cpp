/*
 * Prepares user IDs for the key dialogs: reads them from the key list, cuts out addresses, and
 * joins chosen keys into one line of quoted arguments.
 */
#include "core/pgp/KeyChoice.h"

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpFiles.h"
#include "platform/ChildProcess.h"

namespace nimbrel {

namespace {

// Only blanks count, as in the user IDs PGP prints; tabs and line ends stay.
QString withoutOuterBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    // Text of blanks alone leaves last equal to first here, and the result is empty.
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) {
        --last;
    }
    return text.mid(first, last - first);
}

}  // namespace

QStringList KeyChooserEntries(const QString& programDirectory) {
    return keyListUserIds(readTextLines(keyListFilePath(programDirectory)));
}

QString AddressOfUserId(const QString& userId) {
    const qsizetype at = userId.indexOf(QLatin1String(" <"));
    return at < 0 ? userId : userId.mid(at + 1);
}

QString WithListedKey(const QString& typed, const QString& chosen) {
    return typed + QLatin1Char(' ') + quotedArgument(chosen);
}

QString MultipleKeyIds(const QString& typed, bool encryptToSelf, const QString& ownKeyId) {
    // With nothing typed, the joining blank would lead the result; WithListedKey() leaves such a
    // blank too.
    return withoutOuterBlanks(encryptToSelf ? typed + QLatin1Char(' ') + ownKeyArgument(ownKeyId)
                                            : typed);
}

}  // namespace nimbrel
