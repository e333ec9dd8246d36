/*
 * Reads the GnuPG key ring through GPGME and picks keys from it by the rules of PGP 2.x. listKeys
 * fetches a ring once, and matchingKeys and findKey then search that vector without running gpg
 * again. Both rest on keyMatches, which works on plain strings, so one rule decides everywhere
 * which key an ID names. The ring's order is kept throughout, because findKey gives the first
 * usable match.
 */
#include "tools/nimbrel-pgp/KeyRing.h"

#include <QDir>
#include <QFileInfo>

#include <gpgme++/keylistresult.h>

#include "tools/nimbrel-pgp/NamedRecipients.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

// The subkeys include the primary key, so its fingerprint is in the list too.
QStringList fingerprintsOf(const GpgME::Key& key) {
    QStringList fingerprints;
    for (const GpgME::Subkey& subkey : key.subkeys()) {
        fingerprints.append(QString::fromLatin1(subkey.fingerprint()));
    }
    return fingerprints;
}

// isBad rules out revoked, expired and disabled keys before the capability is asked for.
bool usableFor(const GpgME::Key& key, KeyUse use) {
    switch (use) {
        case KeyUse::Encrypt:
            return !key.isBad() && key.canEncrypt();
        case KeyUse::Sign:
            return !key.isBad() && key.canReallySign();
        case KeyUse::Any:
            return true;
    }
    return false;
}

QString gnupgHome() {
    // gpg's own rule; GPGME cannot be asked, since it runs without gpgconf.
    const QString fromEnvironment = qEnvironmentVariable("GNUPGHOME");
    return fromEnvironment.isEmpty() ? QDir::homePath() + QStringLiteral("/.gnupg")
                                     : fromEnvironment;
}

}  // namespace

bool keyMatches(const QStringList& userIds, const QStringList& fingerprints, const QString& id) {
    // Every string contains the empty string, so without this test an empty ID would name each key
    // that has a user ID.
    if (id.isEmpty()) {
        return false;
    }
    // "0x1234ABCD" is compared as "1234ABCD" with the end of each fingerprint, where the key ID
    // stands. If none ends so, the search goes on in the user IDs, which may hold such text
    // themselves.
    if (isKeyIdForm(id.toStdString())) {
        const QString hexDigits = id.mid(2);
        for (const QString& fingerprint : fingerprints) {
            if (fingerprint.endsWith(hexDigits, Qt::CaseInsensitive)) {
                return true;
            }
        }
    }
    for (const QString& userId : userIds) {
        // The listing's escaped form names the key too, so an entry chosen from it is found.
        if (userId.contains(id, Qt::CaseInsensitive) ||
            escapedUserId(userId).contains(id, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

std::vector<GpgME::Key> listKeys(GpgME::Context& context, bool secretOnly) {
    // A null pattern lists the whole ring; the cast chooses the overload for a single pattern over
    // the one for an array.
    throwIfFailed(context.startKeyListing(static_cast<const char*>(nullptr), secretOnly),
                  QStringLiteral("Can't read the key ring"));
    std::vector<GpgME::Key> keys;
    GpgME::Error error;
    for (GpgME::Key key = context.nextKey(error); !error && !key.isNull();
         key = context.nextKey(error)) {
        keys.push_back(key);
    }
    // The listing is ended before any error is thrown, so the context is not left in the middle of
    // one.
    const GpgME::KeyListResult result = context.endKeyListing();
    // GPG_ERR_EOF is how nextKey reports the normal end of the list. Another error means the list
    // is incomplete, and it must not be returned as if it were the whole ring.
    if (error.code() != GPG_ERR_EOF) {
        throwIfFailed(error, QStringLiteral("Can't read the key ring"));
    }
    throwIfFailed(result.error(), QStringLiteral("Can't read the key ring"));
    return keys;
}

std::vector<GpgME::Key> matchingKeys(const std::vector<GpgME::Key>& keys, const QString& id) {
    std::vector<GpgME::Key> matches;
    for (const GpgME::Key& key : keys) {
        if (keyMatches(userIdsOf(key), fingerprintsOf(key), id)) {
            matches.push_back(key);
        }
    }
    return matches;
}

GpgME::Key findKey(const std::vector<GpgME::Key>& keys, const QString& id, KeyUse use) {
    const std::vector<GpgME::Key> matches = matchingKeys(keys, id);
    if (matches.empty()) {
        // The ID is escaped because it may hold line breaks, which would split the message.
        throw PgpFailure(
            QStringLiteral("Key not found for user ID \"%1\".").arg(escapedUserId(id)));
    }
    // With an old revoked key and a newer good one under the same user ID, the old one is passed
    // over and the newer returned.
    for (const GpgME::Key& key : matches) {
        if (usableFor(key, use)) {
            return key;
        }
    }
    // KeyUse::Any never gets here, since it accepts the first match, so two words are enough.
    const QString purpose =
        use == KeyUse::Sign ? QStringLiteral("signing") : QStringLiteral("encryption");
    throw PgpFailure(
        QStringLiteral("Key for user ID \"%1\" cannot be used for %2: it is revoked, expired, "
                       "disabled or not made for it.")
            .arg(escapedUserId(id), purpose));
}

QStringList userIdsOf(const GpgME::Key& key) {
    QStringList userIds;
    for (const GpgME::UserID& userId : key.userIDs()) {
        userIds.append(QString::fromUtf8(userId.id()));
    }
    return userIds;
}

// The size and the date are those of the primary key, subkey 0, even when a subkey does the
// encrypting. The secret flag is left to the caller.
ListedKey listedKey(const GpgME::Key& key) {
    const GpgME::Subkey primary = key.subkey(0);
    ListedKey listed;
    listed.bits = primary.length();
    listed.keyId = QString::fromLatin1(key.shortKeyID());
    listed.created = static_cast<qint64>(primary.creationTime());
    listed.revoked = key.isRevoked();
    listed.userIds = userIdsOf(key);
    return listed;
}

QString keyRingFile(bool secret) {
    const QString home = gnupgHome();
    if (secret) {
        return home + QStringLiteral("/private-keys-v1.d");
    }
    const QString keybox = home + QStringLiteral("/pubring.kbx");
    const QString keyring = home + QStringLiteral("/pubring.gpg");
    // The older pubring.gpg is named only when it exists and pubring.kbx does not; with neither
    // present the answer is pubring.kbx.
    return !QFileInfo::exists(keybox) && QFileInfo::exists(keyring) ? keyring : keybox;
}

bool namesSecretRing(const QString& ring) {
    // Only the last part of the path counts, so "/old/SECRING.PGP" names the secret ring as well.
    return QFileInfo(ring).fileName().compare(QLatin1String("secring.pgp"), Qt::CaseInsensitive) ==
           0;
}

}  // namespace nimbrel
