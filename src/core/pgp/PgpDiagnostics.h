#pragma once

#include <QString>
#include <QStringList>

#include "core/pgp/PgpDiagnosticPrefix.h"

namespace nimbrel {

// The messages of the PGP front end that the program shows in its own reports: the lines of
// its standard error that begin with PgpDiagnosticPrefix.

// The diagnostic lines among a run's lines of standard error, without the prefix.
QStringList pgpDiagnostics(const QStringList& errorLines);

// A report's sentence with the diagnostics of the run below it, or the sentence alone when the
// run left none.
QString withDiagnostics(const QString& sentence, const QStringList& diagnostics);

// What a decryption or a signature check said about the signatures: nimbrel-pgp's lines
// "Good signature from user "<user ID>"." and "WARNING: ..." (a bad signature, or one that
// cannot be checked, naming the signer's key), and "CAUTION: ..." about a good signature the
// reader should still know more of (its key has expired since it made it).
struct SignatureVerdict {
    QString goodSigner;    // the user ID of a good signature; empty when there is none
    QStringList warnings;  // the warning lines; empty when nothing is wrong
    QStringList cautions;  // the caution lines, without their "CAUTION: "
};
SignatureVerdict signatureVerdict(const QStringList& diagnostics);

}  // namespace nimbrel
