#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include <gpgme++/context.h>

namespace nimbrel {

struct PgpCommand;
class Session;

// The operations of the command line. Each returns the exit status or throws PgpFailure.

int runEncryptOrSign(const PgpCommand& command, Session& session);  // -e -c -s, +clearsig
int runDecrypt(const PgpCommand& command, Session& session);        // a bare file, -o
int runViewKeys(const PgpCommand& command, Session& session);       // -kv [ID]
int runAddKeys(const PgpCommand& command, Session& session);        // -ka FILE
int runRemoveKey(const PgpCommand& command, Session& session);      // -kr ID
int runExtractKey(const PgpCommand& command, Session& session);     // -kx[a] ID FILE

// Imports the keys in data (read from source) and says what changed; throws PgpFailure when
// the data holds no key.
void addKeysToRing(GpgME::Context& context, const QByteArray& data, const QString& source);

// The output of gpg, with the version line added to its armour when armoured.
std::string outputBytes(GpgME::Data& output, bool armoured);

}  // namespace nimbrel
