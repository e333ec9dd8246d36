#pragma once

#include <QByteArray>
#include <QStringList>

#include <gpgme++/data.h>

namespace nimbrel {

// Encryption to public keys in one gpg run, with gpg itself finding the keys that the user IDs
// name, instead of listing the whole ring first and choosing the keys here. Each user ID goes to
// gpg as a forced case-insensitive substring search ("*ID"), which, like the ring route, takes
// the first key in ring order that can encrypt and passes over revoked, expired and disabled
// keys.
//
// Only user IDs that gpg reads exactly as the ring route does take this way: printable ASCII
// without blanks at either end, and not in the "0x" key ID form (which also names fingerprints
// here). Returns false, writing nothing, for any other user ID and whenever gpg does not find a
// usable key for every one of them, or fails otherwise; the caller then takes the ring route,
// which says which user ID failed and why.
bool encryptToNamedKeys(const QStringList& userIds, const QByteArray& plainText,
                        const QByteArray& literalName, bool armoured, bool textMode,
                        GpgME::Data& cipherText);

}  // namespace nimbrel
