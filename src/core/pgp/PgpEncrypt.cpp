/*
 * Encrypts the message body or a file by running PGP as a child process. The body goes out as
 * plaintext in T.out, PGP turns it into armour in T.asc, and that is read back into the body; a
 * file is only named to PGP and nothing is read back. Both methods first get the user-ID words
 * from selectEncryptionKeys and stop quietly when it returns none. A stage number is raised just
 * before the step it stands for, so that a caught RuntimeFailure can be explained by
 * encryptStageText.
 */
#include "core/pgp/PgpDriver.h"

#include "core/pgp/PgpFiles.h"
#include "core/pgp/PgpKeySelection.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"

namespace nimbrel {

namespace {

const QString ArmourEndLine = QStringLiteral("-----END PGP MESSAGE-----");
// The front end's environment variable for a layer that a remailer opens.
constexpr char RemailerLayerVariable[] = "NIMBREL_PGP_REMAILER_LAYER";

// Sets an environment variable for the children started during its lifetime.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(const char* name, bool set) : m_name(set ? name : nullptr) {
        if (m_name) {
            qputenv(m_name, "1");
        }
    }
    ~ScopedEnvironmentVariable() {
        if (m_name) {
            // The variable is removed, not put back to an earlier value, so scopes for the same
            // name must not be nested.
            qunsetenv(m_name);
        }
    }
    // A copy's destructor would unset the variable while the first object still needs it.
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    // Null when nothing was set, which turns the destructor into a no-op. Only the pointer is
    // kept, so the name must outlive the object.
    const char* m_name;
};

QString encryptStageText(const AppState& state, int stage) {
    switch (stage) {
        case 1:
            return QStringLiteral(
                "Couldn't load PUBKEYS.OUT.  Is it in the same directory as "
                "Nimbrel?");
        case 2:
            return QStringLiteral("Couldn't create ") + state.PgpTempFile +
                   QStringLiteral(".out in the PGP directory.");
        case 3:
            return QStringLiteral("Error in shelling to PGP.");
        case 4:
            return QStringLiteral("Couldn't open ") + state.PgpTempFile +
                   QStringLiteral(".asc for input.");
        case 5:
            return QStringLiteral("Error in writing to temp file.");
        default:
            return QStringLiteral("Error in deleting temp file.");
    }
}

// The armoured lines as the body receives them. With Obscurity the armour header, its header
// lines ("Version:"; a remailer's layer has none) and the empty line after them are dropped.
QStringList bodyLines(QStringList armoured, bool obscured) {
    if (!obscured) {
        return armoured;
    }
    // With BEGIN, one "Version:" line and the empty line, emptyLine is 2 and three lines go; with
    // no header lines it is 1 and two go. An index of 0 or -1 means there is no armour header to
    // cut off, and throwing then leaves the body untouched.
    const qsizetype emptyLine = armoured.indexOf(QString());
    if (emptyLine < 1) {
        throw RuntimeFailure(QStringLiteral("Input past end of file"));
    }
    armoured.remove(0, emptyLine + 1);
    // The checksum line stays. decryptMessage puts back the BEGIN, "Version:", empty and END
    // lines, so the two must change together.
    armoured.removeAll(ArmourEndLine);
    return armoured;
}

}  // namespace

bool PgpDriver::encryptMessageRun(const QString& userIds, const QString& options,
                                  bool remailerLayer) {
    const PgpTempFiles files(m_state);
    int stage = 1;
    bool encrypted = false;
    try {
        const QString body = m_message.bodyText();
        // Keys are chosen before any plaintext reaches the disk, so the early return on a cancel
        // has nothing to wipe.
        const std::optional<QString> keyWords =
            selectEncryptionKeys(m_state, m_message, m_dialogs, userIds, EncryptTarget::Message);
        if (!keyWords) {
            return false;
        }
        stage = 2;
        removeLeftover(files.asc(), false);
        writePrivateTextFile(files.out(), {body, CRLF});  // as PgpInputText(body), uncopied
        stage = 3;
        {
            // The inner block ends the variable's life right after this run, so that later
            // children do not inherit it.
            const ScopedEnvironmentVariable layer(RemailerLayerVariable, remailerLayer);
            // The key words come already quoted and must not be quoted again. The exit status is
            // not looked at: a run that wrote no T.asc shows up when that file is read in stage 4.
            runPgp(pgpProgram(m_state) + QLatin1Char(' ') + options + QLatin1Char(' ') +
                       argumentWord(files.out()) + QLatin1Char(' ') + *keyWords,
                   m_state.PgpWindowStyle);
        }
        stage = 4;
        const QStringList lines = bodyLines(readTextLines(files.asc()), m_state.ObscurityOn == 1);
        stage = 5;
        m_message.setBodyText(withLineBreaks(lines));
        // Set as soon as the body is replaced, so a failure to delete T.asc is reported but the
        // result is still true.
        encrypted = true;
        stage = 6;
        removeFile(files.asc());
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("encrypt"),
                         encryptStageText(m_state, stage));
    }
    // PGP's w option wipes the plaintext; when PGP failed or did not, it is wiped here.
    wipeIfPresent(files.out());
    return encrypted;
}

void PgpDriver::encryptFileRun(const QString& userIds, const QString& options,
                               const QString& file) {
    int stage = 1;
    try {
        const std::optional<QString> keyWords =
            selectEncryptionKeys(m_state, m_message, m_dialogs, userIds, EncryptTarget::File);
        if (!keyWords) {
            return;
        }
        // Stage 2 is skipped because PGP reads the named file itself and no temp file is created.
        stage = 3;
        runPgp(pgpProgram(m_state) + QLatin1Char(' ') + options + QLatin1Char(' ') +
                   argumentWord(file) + QLatin1Char(' ') + *keyWords,
               m_state.PgpWindowStyle);
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("encrypt"),
                         encryptStageText(m_state, stage));
    }
}

}  // namespace nimbrel
