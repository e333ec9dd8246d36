/*
 * Clear-signs and decrypts the message body or a file through PGP. For a message the body is
 * written to T.out; signing reads its result from T.asc and decryption from T, and the wipes after
 * the try block run whether or not a step failed. After decryption the signature verdict decides
 * if the body may be replaced, while text for the reader's eyes only goes to a dialog instead. The
 * file commands give PGP the names and do not read the files it writes.
 */
#include "core/pgp/PgpDriver.h"

#include "core/pgp/PgpDiagnostics.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

// The numbers follow the steps of clearSignMessage; clearSignFile has only the PGP run and passes
// 2.
QString signStageText(int stage) {
    switch (stage) {
        case 1:
            return QStringLiteral("Couldn't create input file.");
        case 2:
            return QStringLiteral("Error in shelling out to PGP.");
        case 3:
            return QStringLiteral("Couldn't create output file.");
        case 4:
            return QStringLiteral("Error in writing to output file.");
        default:
            return QStringLiteral("Error in deleting temp file.");
    }
}

const QString DecryptSentence = QStringLiteral("Could not complete this operation.");
const QString SignatureWarning = QStringLiteral(
    "The signature of this message is not good, or cannot be checked.  The message was left as "
    "it was.");
const QString Latin1Note =
    QStringLiteral("The text is not UTF-8; it is shown as Latin-1 (ISO 8859-1).");

}  // namespace

void PgpDriver::clearSignMessage() {
    const PgpTempFiles files(m_state);
    int stage = 1;
    try {
        removeLeftover(files.asc(), false);
        writePrivateTextFile(files.out(), {m_message.bodyText(), CRLF});
        stage = 2;
        // A normal window, so that the pass phrase can be typed.
        runPgp(pgpProgram(m_state) + QStringLiteral(" -sta +clearsig=on ") +
                   argumentWord(files.out()) + QStringLiteral(" -u ") +
                   ownKeyArgument(m_state.OwnKeyId),
               NormalWindowStyle);
        stage = 3;
        const QStringList signedLines = readTextLines(files.asc());
        stage = 4;
        // The signed text is read completely before the body is touched, so a failure up to here
        // leaves the message unsigned but intact.
        m_message.setBodyText(withLineBreaks(signedLines));
        stage = 5;
        // Unlike wipeIfPresent below, this lets a failed wipe of the plaintext out as an
        // exception, so the user is told about it.
        WipeFile(files.out());
        removeFile(files.asc());
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("sign"), signStageText(stage));
    }
    wipeIfPresent(files.out());
}

void PgpDriver::clearSignFile(const QString& file) {
    try {
        runPgp(pgpProgram(m_state) + QStringLiteral(" -sta +clearsig=on ") + argumentWord(file) +
                   QStringLiteral(" -u ") + ownKeyArgument(m_state.OwnKeyId),
               NormalWindowStyle);
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("sign"), signStageText(2));
    }
}

void PgpDriver::decryptMessage() {
    const PgpTempFiles files(m_state);
    try {
        // The END line is added straight after the body, which therefore has to end in a line
        // break, as withLineBreaks leaves it after encryption.
        if (m_state.ObscurityOn == 1) {
            // Put back the armour lines that encryption with Obscurity dropped.
            m_message.setBodyText(QStringLiteral("-----BEGIN PGP MESSAGE-----") + CRLF +
                                  QStringLiteral("Version: unknown") + CRLF + CRLF +
                                  m_message.bodyText() +
                                  QStringLiteral("-----END PGP MESSAGE-----") + CRLF);
        }
        // Read only now, so that the restored armour lines are part of what PGP gets.
        const QString body = m_message.bodyText();
        if (!body.isEmpty()) {
            removeLeftover(files.base, true);
            writePrivateTextFile(files.out(), {body, CRLF});
            ChildExit run =
                runPgp(pgpProgram(m_state) + QLatin1Char(' ') + argumentWord(files.out()),
                       NormalWindowStyle);
            // A message whose signature is not good keeps its text: what PGP wrote is not
            // what its signer sent. One for the reader's eyes only never enters the body.
            QStringList notes;
            const bool signatureGood = showSignatureVerdict(notes);
            // Eyes-only text is shown whatever the verdict, after any warning box; only the
            // replacement of the body depends on signatureGood.
            if (!run.privateOutput.isEmpty()) {
                showEyesOnly(run.privateOutput, notes);
            } else if (signatureGood) {
                bool latin1 = false;
                // The exit status is not consulted. If PGP wrote no T, this read throws and the
                // failure is reported as one of decryption.
                m_message.setBodyText(withLineBreaks(readTextLines(files.base, &latin1)));
                if (latin1) {
                    notes.append(Latin1Note);
                }
            }
            showStatusNotes(notes);
            removeFile(files.out());
        }
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("decrypt"), DecryptSentence);
    }
    wipeIfPresent(files.out());
    // On success, too, this is where the decrypted T goes; nothing inside the try block removes it
    // after the run.
    wipeIfPresent(files.base);
}

void PgpDriver::decryptFile(const QString& input, const QString& output) {
    try {
        ChildExit run = runPgp(pgpProgram(m_state) + QLatin1Char(' ') + argumentWord(input) +
                                   QStringLiteral(" -o ") + argumentWord(output),
                               NormalWindowStyle);
        QStringList notes;
        // The result is ignored because PGP has written the output file by now: the verdict can
        // warn but not hold the text back.
        showSignatureVerdict(notes);
        if (!run.privateOutput.isEmpty()) {
            showEyesOnly(run.privateOutput, notes);
        }
        showStatusNotes(notes);
    } catch (const RuntimeFailure& failure) {
        reportRunFailure(failure.description(), QStringLiteral("decrypt"), DecryptSentence);
    }
}

// True means that there was no warning, not that a signature was found. Warnings come first: with
// one present, neither a good signer nor a caution reaches the notes.
bool PgpDriver::showSignatureVerdict(QStringList& notes) {
    const SignatureVerdict verdict = signatureVerdict(m_diagnostics);
    if (!verdict.warnings.isEmpty()) {
        m_prompts.messageBox(
            SignatureWarning + QStringLiteral("\n\n") + verdict.warnings.join(QLatin1Char('\n')),
            programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
        return false;
    }
    if (!verdict.goodSigner.isEmpty()) {
        notes.append(QStringLiteral("Good signature from ") + verdict.goodSigner);
    }
    for (const QString& caution : verdict.cautions) {
        notes.append(QStringLiteral("Warning: ") + caution);
    }
    return true;
}

void PgpDriver::showEyesOnly(QByteArray& plaintext, QStringList& notes) {
    bool latin1 = false;
    QString text = textFromBytes(plaintext, &latin1);
    // This clears the caller's own buffer through the reference. It keeps its length, so
    // privateOutput is still not empty afterwards but holds only zero bytes.
    plaintext.fill('\0');
    if (latin1) {
        notes.append(Latin1Note);
    }
    m_dialogs.showEyesOnly(text);
    // The decoded copy is overwritten as well, once the dialog call has returned.
    text.fill(QChar(0));
}

}  // namespace nimbrel
