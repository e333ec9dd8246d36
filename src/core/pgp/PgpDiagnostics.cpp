/*
 * Picks the prefixed lines out of a run's standard error, then words them into a report or sorts
 * them into a signature verdict. The verdict looks at how a line starts, so it needs lines whose
 * prefix pgpDiagnostics() has removed.
 */
#include "core/pgp/PgpDiagnostics.h"

namespace nimbrel {

QStringList pgpDiagnostics(const QStringList& errorLines) {
    const QLatin1String prefix(PgpDiagnosticPrefix);
    QStringList diagnostics;
    for (const QString& line : errorLines) {
        if (line.startsWith(prefix)) {
            diagnostics.append(line.mid(prefix.size()));
        }
    }
    return diagnostics;
}

QString withDiagnostics(const QString& sentence, const QStringList& diagnostics) {
    if (diagnostics.isEmpty()) {
        return sentence;
    }
    return sentence + QStringLiteral("\n\nPGP: ") + diagnostics.join(QStringLiteral("\nPGP: "));
}

SignatureVerdict signatureVerdict(const QStringList& diagnostics) {
    const QLatin1String goodStart("Good signature from user \"");
    const QLatin1String goodEnd("\".");
    const QLatin1String caution("CAUTION: ");
    SignatureVerdict verdict;
    for (const QString& line : diagnostics) {
        if (line.startsWith(QLatin1String("WARNING: "))) {
            verdict.warnings.append(line);
        } else if (line.startsWith(caution)) {
            verdict.cautions.append(line.mid(caution.size()));
        } else if (line.startsWith(goodStart) && line.endsWith(goodEnd) &&
                   line.size() > goodStart.size() + goodEnd.size()) {
            // The size check keeps the user ID from being empty. In a line that ends right after
            // the opening quote and a full stop, one quote would match both ends and the length
            // would be -1.
            verdict.goodSigner =
                line.mid(goodStart.size(), line.size() - goodStart.size() - goodEnd.size());
        }
    }
    return verdict;
}

}  // namespace nimbrel
