#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The messages of the PGP front end that the program shows in its own reports.
//
// nimbrel-pgp prints every message that tells why a run failed, and every warning, on its
// standard error as lines that begin with this prefix; its other output is for the console.
inline constexpr char PgpDiagnosticPrefix[] = "nimbrel-pgp: ";

// The diagnostic lines among a run's lines of standard error, without the prefix.
QStringList pgpDiagnostics(const QStringList& errorLines);

// A report's sentence with the diagnostics of the run below it, or the sentence alone when the
// run left none.
QString withDiagnostics(const QString& sentence, const QStringList& diagnostics);

// What a decryption or a signature check said about the signatures: nimbrel-pgp's lines
// "Good signature from user "<user ID>"." and "WARNING: ..." (a bad signature, or one that
// cannot be checked, naming the signer's key).
struct SignatureVerdict {
    QString goodSigner;    // the user ID of a good signature; empty when there is none
    QStringList warnings;  // the warning lines; empty when nothing is wrong
};
SignatureVerdict signatureVerdict(const QStringList& diagnostics);

}  // namespace nimbrel
