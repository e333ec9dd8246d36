#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nimbrel {

// One run of gpg itself, for what GPGME cannot ask of it: a literal packet in text mode
// ("--textmode" on encryption), and encryption in a single gpg run without GPGME's own start-up
// run of gpg.
//
// gpg reads the input on its standard input and writes the result to its standard output; its
// status lines and messages come on its standard error.
struct GpgRunResult {
    bool succeeded = false;
    QByteArray output;
    QStringList status;       // the status lines, without their "[GNUPG:] " prefix
    QStringList diagnostics;  // gpg's own messages, without their "gpg: " prefix

    // The status lines that begin with keyword, each without it and the blank after it.
    QStringList statusArguments(const QString& keyword) const;
};

// Runs gpg with the arguments after the ones every run shares (batch mode, no terminal, no key
// server). The pass phrase comes as for GPGME's runs: from NIMBREL_PGP_PASSPHRASE_FILE when
// set, never asked for in batch mode, else from gpg-agent's pinentry. Throws PgpFailure when gpg
// cannot be started.
GpgRunResult runGpg(const QStringList& arguments, const QByteArray& input, bool batchMode);

// The reason of a failed run in the words of the program's messages: a cancelled or missing
// pass phrase, else gpg's last message.
QString failureReason(const GpgRunResult& result);

}  // namespace nimbrel
