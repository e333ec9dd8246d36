/*
 * Lists the user's secret keys by running PGP with its output sent to a temporary file, then
 * reading the "sec" lines back. Failures do not leave as RuntimeFailure but end up as text in
 * reason, which OwnKeyListNote() turns into advice for the user.
 */
#include "core/pgp/OwnKeyList.h"

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpFiles.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QDir>
#include <QTemporaryFile>

namespace nimbrel {

OwnKeyList ListOwnKeys(const QString& pgpDirectory, ChildProcessRunner& runner) {
    OwnKeyList keys;
    // The listing goes into a file of this program's own, gone once read.
    QTemporaryFile listing(QDir::temp().filePath(QStringLiteral("nimbrel-seckeys-XXXXXX")));
    // The file must be opened first: only then does it have the unique name that the run and the
    // reading use.
    if (!listing.open()) {
        keys.reason = listing.errorString();
        return keys;
    }
    const QString launcher = joinPath(pgpDirectory, QStringLiteral("nmpgpx.pif"));
    try {
        const ChildExit exit =
            runner.WaitForChild(argumentWord(launcher) + QStringLiteral(" -kv \"\" secring.pgp"),
                                MinimisedWindowStyle, listing.fileName());
        if (!exit.succeeded()) {
            // The last error line stands for the whole failure; a run that printed none gets a
            // fixed text.
            keys.reason = exit.errorLines.isEmpty() ? QStringLiteral("PGP key listing")
                                                    : exit.errorLines.last();
            return keys;
        }
        keys.userIds = keyListUserIds(readTextLines(listing.fileName()), QLatin1String("sec"));
        // Set only after the listing has been read, so a read that throws does not pass for a ring
        // without keys.
        keys.listed = true;
    } catch (const RuntimeFailure& failure) {
        keys.reason = failure.description();
    }
    return keys;
}

QString OwnKeyListNote(const OwnKeyList& keys) {
    // Tested before the empty list, since a failed listing has no user IDs either and would
    // otherwise be reported as having no key.
    if (!keys.listed) {
        return QStringLiteral(
                   "Your secret keys could not be listed (%1).  Check the PGP path "
                   "above, then press Look again.")
            .arg(keys.reason);
    }
    if (keys.userIds.isEmpty()) {
        return QStringLiteral(
            "GnuPG has no secret key of yours yet.  Make one in a terminal with\n"
            "gpg --quick-generate-key \"Your Name <you@example.org>\"\n"
            "then press Look again.");
    }
    return QStringLiteral("Your secret keys: choose the one to sign and decrypt with.");
}

}  // namespace nimbrel
