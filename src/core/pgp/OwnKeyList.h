#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

class ChildProcessRunner;

// The user IDs of the keys whose secret part the PGP program holds: the keys a user can sign
// and decrypt with, offered as the own user ID.
struct OwnKeyList {
    bool listed = false;  // the PGP program ran and listed its secret ring
    QStringList userIds;  // in ring order, as the key listing shows them
    QString reason;       // why nothing could be listed
};

// Lists the secret ring ("-kv "" secring.pgp") with the launcher of the PGP directory that
// closes its window by itself.
OwnKeyList ListOwnKeys(const QString& pgpDirectory, ChildProcessRunner& runner);

// What the chooser says about a list: how many keys it offers, that there are none and the one
// command that makes a key, or why the PGP program could not list them.
QString OwnKeyListNote(const OwnKeyList& keys);

}  // namespace nimbrel
