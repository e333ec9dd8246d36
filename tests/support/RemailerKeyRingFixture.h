#pragma once

#include "tests/support/GnupgHome.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace nimbrel {

// The remailers' key ring as a pinging service publishes it, made by real gpg: two listed
// remailers (frell's key with a second user ID for somebody else), a remailer that is not on
// the list, and two keys whose user IDs pretend to be listed remailers; with the statistics
// page that lists dizum and frell, and a folder of the PGP launchers for the user's side.
struct RemailerKeyRingFixture {
    static const QString Dizum;
    static const QString Frell;
    static const QString FrellExtra;
    static const QString Unlisted;
    static const QString Lookalike;  // dizum's name and address, then another address
    static const QString Pretender;  // frell's address as a name
    static const QByteArray Published;

    // Makes the keys and the ring, and copies the launchers. "" on success, else why not.
    QString make();

    GnupgHome publisher;
    QHash<QString, QString> fingerprints;  // by user ID
    QByteArray ring;                       // armoured, with text before the armour
    QTemporaryDir pgpFolder;
};

// The user IDs of a GnuPG home's public keys, sorted.
QStringList sortedUserIds(const GnupgHome& home);

}  // namespace nimbrel
