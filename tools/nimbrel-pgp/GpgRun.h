#pragma once

#include <string>
#include <vector>

namespace nimbrel {

// One run of gpg itself, for what GPGME cannot ask of it: a literal packet in text mode
// ("--textmode" on encryption), and encryption in a single gpg run without GPGME's own start-up
// run of gpg.
//
// gpg reads the input on its standard input and writes the result to its standard output; its
// status lines and messages come on its standard error.
struct GpgRunResult {
    bool succeeded = false;
    std::string output;
    std::vector<std::string> status;       // the status lines, without their "[GNUPG:] " prefix
    std::vector<std::string> diagnostics;  // gpg's own messages, without their "gpg: " prefix

    // The status lines that begin with keyword, each without it and the blank after it.
    std::vector<std::string> statusArguments(const std::string& keyword) const;
};

class Terminal;

// Runs gpg with the arguments after the ones every run shares (batch mode, no terminal, no key
// server), on the input that the open descriptor inputFd reads. The pass phrase comes as for
// GPGME's runs: from NIMBREL_PGP_PASSPHRASE_FILE when set, never asked for in batch mode, else
// on the terminal when one is given and interactive (gpg asks this program, which asks the
// user), else from gpg-agent's pinentry. Throws PgpFailure when gpg cannot be started.
GpgRunResult runGpg(const std::vector<std::string>& arguments, int inputFd, bool batchMode,
                    const Terminal* terminal = nullptr);

// The reason of a failed run in the words of the program's messages: a cancelled or missing
// pass phrase, else gpg's last message.
std::string failureReason(const GpgRunResult& result);

}  // namespace nimbrel
