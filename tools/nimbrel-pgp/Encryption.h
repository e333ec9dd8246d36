#pragma once

#include <string>
#include <vector>

namespace nimbrel {

struct PgpCommand;
class Terminal;

// What encryption and signing share in both of the front end's programs: the quick one that
// finishes most encryptions without Qt or GPGME, and the full one that looks keys up in the
// ring first.

// The literal file name PGP 2.x gave a message meant for the reader's eyes only: the receiving
// PGP shows it on the screen and writes no file.
inline constexpr char EyesOnlyFileName[] = "_CONSOLE";

// The arguments of the gpg run that carries out the command with the keys that keyArguments
// name (--recipient, --local-user), its output on standard output.
std::vector<std::string> gpgArguments(const PgpCommand& command,
                                      const std::vector<std::string>& keyArguments);

// "Encryption failed" or "Signing failed", the start of the message of a failed run.
std::string failureWhat(const PgpCommand& command);

// Writes gpg's output where PGP 2.x put it (the input's name with ".asc" or ".pgp", or -o),
// with the version line in its armour (none for a remailer's layer), says so, and wipes the input
// for the w option. Throws PgpFailure.
void saveEncryptionOutput(const PgpCommand& command, const Terminal& terminal, std::string output);

// Plain encryption to keys in a single gpg run that finds the keys itself (see
// NamedRecipients.h). False, with nothing written, when the command is not plain encryption to
// user IDs that gpg reads as the ring route does, or when gpg found no usable key for one of
// them: the ring route then finds the keys and says which one failed. Throws PgpFailure when
// the input cannot be read or the output not written.
bool encryptToNamedRecipients(const PgpCommand& command, const Terminal& terminal, bool batchMode);

}  // namespace nimbrel
