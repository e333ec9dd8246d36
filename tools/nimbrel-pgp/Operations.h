#pragma once

#include <QByteArray>
#include <QString>

#include <gpgme++/context.h>

namespace nimbrel {

struct PgpCommand;
class Session;

// The literal file name PGP 2.x gave a message meant for the reader's eyes only: the receiving
// PGP shows it on the screen and writes no file.
inline constexpr char EyesOnlyFileName[] = "_CONSOLE";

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
QByteArray outputBytes(GpgME::Data& output, bool armoured);

}  // namespace nimbrel
