#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include <gpgme++/context.h>
#include <gpgme++/key.h>

#include "tools/nimbrel-pgp/KeyListing.h"

namespace nimbrel {

// The key ring as PGP 2.x saw it: keys in ring order, found by a case-insensitive part of any
// of their user IDs, or by "0x" and the hex digits that end their key ID.

enum class KeyUse { Any, Encrypt, Sign };

// True when id names the key with these user IDs and fingerprints (primary and subkeys): a
// part of a user ID as it is or as the listing escapes it. An empty id names no key.
bool keyMatches(const QStringList& userIds, const QStringList& fingerprints, const QString& id);

// All public keys, or the keys with a secret part; throws PgpFailure.
std::vector<GpgME::Key> listKeys(GpgME::Context& context, bool secretOnly);

// The keys that id names, in ring order.
std::vector<GpgME::Key> matchingKeys(const std::vector<GpgME::Key>& keys, const QString& id);

// The first key named by id that can serve the use. Throws PgpFailure "Key not found for user
// ID ..." when none is named, and a message of its own when the named keys are revoked,
// expired, disabled or lack the capability.
GpgME::Key findKey(const std::vector<GpgME::Key>& keys, const QString& id, KeyUse use);

QStringList userIdsOf(const GpgME::Key& key);
ListedKey listedKey(const GpgME::Key& key);

// The public key ring file of the GnuPG home (GNUPGHOME, else ~/.gnupg), or with secret its
// folder of secret keys, for the listing's heading.
QString keyRingFile(bool secret = false);

// True when a "-kv" ring operand names PGP's secret ring, secring.pgp (in any folder and letter
// case): the keys with a secret part are listed.
bool namesSecretRing(const QString& ring);

}  // namespace nimbrel
