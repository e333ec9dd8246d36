/*
 * Generates a key ring with real gpg to try key import against genuine, unlisted and misleading
 * user IDs. make() creates one key per user ID in the publisher's home, adds the second user ID,
 * and only then exports, so the ring holds the finished keys. sortedUserIds() reads a home back
 * for comparison with the constants.
 */
#include "tests/support/RemailerKeyRingFixture.h"

#include <QFile>

namespace nimbrel {

const QString RemailerKeyRingFixture::Dizum =
    QStringLiteral("Dizum Remailer <remailer@dizum.example>");
const QString RemailerKeyRingFixture::Frell = QStringLiteral("Frell <remailer@frell.example>");
const QString RemailerKeyRingFixture::FrellExtra =
    QStringLiteral("Alice Banker <alice@bank.example>");
const QString RemailerKeyRingFixture::Unlisted = QStringLiteral("Other <remailer@other.example>");
const QString RemailerKeyRingFixture::Lookalike =
    QStringLiteral("Dizum Remailer <remailer@dizum.example>\n<mallory@evil.example>");
const QString RemailerKeyRingFixture::Pretender =
    QStringLiteral("remailer@frell.example <mallory@evil.example>");
// Both the option lines and the table carry the addresses of Dizum and Frell, so a change to
// either user ID has to be made in both places here.
const QByteArray RemailerKeyRingFixture::Published =
    "$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk max pgp hash latent cut ek\";\n"
    "$remailer{\"frell\"} = \"<remailer@frell.example> cpunk pgp hash latent\";\n\n"
    "Last update: Fri 25 Dec 2026 08:00:02 GMT\n"
    "remailer  email address                        history  latency  uptime\n"
    "-----------------------------------------------------------------------\n"
    "dizum    remailer@dizum.example               ++++++++++++  1:10:43 100.00%\n"
    "frell    remailer@frell.example               +-+ ++*+++++     5:49  99.5%\n";

// Call it once per fixture: QFile::copy does not replace an existing file, so a second call could
// not install the launchers again. It stops at the first failure and leaves what was made so far.
QString RemailerKeyRingFixture::make() {
    if (!publisher.isValid() || !pgpFolder.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    for (const QString& userId : {Dizum, Frell, Unlisted, Lookalike, Pretender}) {
        const QString fingerprint = publisher.makeKey(userId, QStringLiteral("future-default"));
        if (fingerprint.isEmpty()) {
            return QStringLiteral("gpg made no key for ") + userId;
        }
        // The key is the user ID the key was made with; FrellExtra is added later and gets no
        // entry of its own.
        fingerprints.insert(userId, fingerprint);
    }
    // An export without names writes all public keys of the home. It is skipped when adding the
    // user ID fails.
    if (!publisher.addUserId(fingerprints.value(Frell), FrellExtra) ||
        publisher.gpg({QStringLiteral("--armor"), QStringLiteral("--export")}, &ring) != 0) {
        return QStringLiteral("gpg could not add a user ID or export the ring");
    }
    // Text around the armour is no part of what GnuPG reads.
    ring = "Remailer keys; fingerprint of remailer@other.example: 0000 0000 0000\n\n" + ring;
    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/data/");
    for (const QString& launcher : {QStringLiteral("nmpgp.pif"), QStringLiteral("nmpgpx.pif")}) {
        if (!QFile::copy(data + launcher, pgpFolder.filePath(launcher))) {
            return QStringLiteral("cannot copy ") + launcher;
        }
    }
    return QString();
}

QStringList sortedUserIds(const GnupgHome& home) {
    QByteArray listing;
    home.gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys")}, &listing);
    QStringList ids;
    for (const QByteArray& line : listing.split('\n')) {
        if (line.startsWith("uid:")) {
            // In gpg's colon format the user ID is the tenth field, index 9 counted from zero; a
            // colon inside it is escaped, so the split cannot cut it.
            ids.append(QString::fromUtf8(line.split(':').value(9)));
        }
    }
    ids.sort();
    return ids;
}

}  // namespace nimbrel
