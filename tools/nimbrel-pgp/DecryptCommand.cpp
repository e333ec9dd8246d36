/*
 * Opens one input file as PGP 2.x did with a bare file name: keys go to the key ring, an encrypted
 * message is decrypted, and one that is only signed is checked. runDecrypt sorts the input by its
 * type and has an Opened filled by decrypt or, when nothing in it is encrypted, by verify.
 * reportSignatures prints its verdicts from that, and only then is the text shown or saved. One
 * GPGME context serves the whole run, key lookups for the signature messages included. Failures
 * travel as PgpFailure, while a bad signature still lets the text through and shows in the return
 * value.
 */
#include <QDateTime>

#include <fcntl.h>
#include <unistd.h>

#include <gpgme++/data.h>
#include <gpgme++/decryptionresult.h>
#include <gpgme++/verificationresult.h>

#include "platform/ChildProcess.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/Encryption.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

// Takes the first user ID on the signer's key. Without the key, or with no user ID on it, the list
// has no element 0 and value() falls back to the fingerprint, so the message still names the
// signer somehow.
QString signerName(GpgME::Context& context, const GpgME::Signature& signature) {
    GpgME::Error error;
    const GpgME::Key key = context.key(signature.fingerprint(), error, false);
    const QStringList userIds = key.isNull() ? QStringList() : userIdsOf(key);
    return escapedUserId(userIds.value(0, QString::fromLatin1(signature.fingerprint())));
}

// The short key ID is the tail of the fingerprint: one ending in "89abcdef" gives "89ABCDEF".
QString keyIdOf(const GpgME::Signature& signature) {
    return QString::fromLatin1(signature.fingerprint()).right(8).toUpper();
}

// Formats in UTC, so the date does not shift with the local time zone: 86400 gives 1970/01/02
// everywhere.
QString gmtDate(qint64 secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyy/MM/dd"));
}

// When the key that made the signature expired, or 0 when it has not (or is not known): the
// earlier of its own expiry and its primary key's, since either ends its use.
qint64 signingKeyExpiry(GpgME::Context& context, const GpgME::Signature& signature) {
    GpgME::Error error;
    const GpgME::Key key = context.key(signature.fingerprint(), error, false);
    if (key.isNull()) {
        return 0;
    }
    // Both fingerprints are put in upper case, so that a difference in letter case cannot hide the
    // signing subkey.
    const QByteArray fingerprint = QByteArray(signature.fingerprint()).toUpper();
    qint64 expiry = 0;
    const std::vector<GpgME::Subkey> subkeys = key.subkeys();
    for (std::size_t i = 0; i < subkeys.size(); ++i) {
        const GpgME::Subkey& subkey = subkeys[i];
        const bool signing = fingerprint.endsWith(QByteArray(subkey.fingerprint()).toUpper());
        // Element 0 is the primary key. Other subkeys, such as one for encryption, do not count.
        // With the primary ending at 1000 and the signing subkey at 800, expiry becomes 1000 and
        // then 800; if the primary never expires, it goes straight from 0 to 800.
        if ((i == 0 || signing) && !subkey.neverExpires()) {
            const qint64 end = subkey.expirationTime();
            expiry = expiry == 0 ? end : std::min(expiry, end);
        }
    }
    return expiry;
}

// For signatures that are neither good nor proven bad. It prints the reason GPGME gives and leaves
// the verdict of reportSignatures alone, so such a signature does not change the exit status.
void untrusted(GpgME::Context& context, const GpgME::Signature& signature) {
    Terminal::diagnose(QStringLiteral("WARNING: The signature of user \"%1\", key ID %2, cannot "
                                      "be trusted: %3.")
                           .arg(signerName(context, signature), keyIdOf(signature),
                                QString::fromLocal8Bit(signature.status().asString())));
}

// Tells how each signature checked out, in the diagnostic form the program reads its verdict
// from; false when one of them is bad.
bool reportSignatures(GpgME::Context& context, const GpgME::VerificationResult& result) {
    // Only GPG_ERR_BAD_SIGNATURE clears this. A missing key, an expired key or a message without
    // signatures leaves it true.
    bool allGood = true;
    for (const GpgME::Signature& signature : result.signatures()) {
        const QString made = QDateTime::fromSecsSinceEpoch(signature.creationTime(), Qt::UTC)
                                 .toString(QStringLiteral("yyyy/MM/dd hh:mm"));
        switch (signature.status().code()) {
            case GPG_ERR_NO_ERROR:
                Terminal::diagnose(QStringLiteral("Good signature from user \"%1\".")
                                       .arg(signerName(context, signature)));
                Terminal::note(QStringLiteral("Signature made %1 GMT").arg(made));
                break;
            // Without the key there is no user ID to look up, so the key ID alone identifies the
            // signer.
            case GPG_ERR_NO_PUBKEY:
                Terminal::diagnose(QStringLiteral("WARNING: The signature of key ID %1 cannot be "
                                                  "checked: that key is not in your key ring.")
                                       .arg(keyIdOf(signature)));
                break;
            case GPG_ERR_KEY_EXPIRED: {
                // Made while its key was valid, the signature is as good as it was then; the
                // reader is told that the key has gone out of use since.
                const qint64 expiry = signingKeyExpiry(context, signature);
                // An expiry of 0 means that no end date was found, so nothing proves the signature
                // older than the expiry. A signature made at the very second of expiry also counts
                // as too late: the comparison is strict.
                if (expiry > 0 && static_cast<qint64>(signature.creationTime()) < expiry) {
                    Terminal::diagnose(QStringLiteral("Good signature from user \"%1\".")
                                           .arg(signerName(context, signature)));
                    Terminal::diagnose(QStringLiteral("CAUTION: Key ID %1 expired on %2, after "
                                                      "it made this signature.")
                                           .arg(keyIdOf(signature), gmtDate(expiry)));
                    Terminal::note(QStringLiteral("Signature made %1 GMT").arg(made));
                    break;
                }
                untrusted(context, signature);
                break;
            }
            case GPG_ERR_BAD_SIGNATURE:
                allGood = false;
                Terminal::diagnose(
                    QStringLiteral("WARNING: Bad signature, doesn't match file contents!\n"
                                   "WARNING: Bad signature from user \"%1\", key ID %2.")
                        .arg(signerName(context, signature), keyIdOf(signature)));
                break;
            default:
                // Revoked keys, and signatures gpg cannot use for other reasons.
                untrusted(context, signature);
        }
    }
    return allGood;
}

// What opening a message gave: its text, its signatures and the file name stored with it.
struct Opened {
    GpgME::Data plain;
    GpgME::VerificationResult verification;
    // Filled by decrypt only; it stays empty for a message that was merely verified.
    QByteArray literalName;
};

// False when the data holds no encrypted message at all.
bool decrypt(GpgME::Context& context, const GpgME::Data& cipher, Opened& opened) {
    // GPG_ERR_NO_DATA has to be singled out before throwIfFailed, since it sends the caller on to
    // verify, while other errors end the run. The name and signatures are stored only after
    // success.
    const auto results = context.decryptAndVerify(cipher, opened.plain);
    if (results.first.error().code() == GPG_ERR_NO_DATA) {
        return false;
    }
    throwIfFailed(results.first.error(), QStringLiteral("Decryption failed"));
    opened.literalName = results.first.fileName();
    opened.verification = results.second;
    return true;
}

void verify(GpgME::Context& context, const GpgME::Data& signedData, Opened& opened,
            const QString& input) {
    // A decryption attempt may have used this object already, so verification starts with an empty
    // one.
    opened.plain = GpgME::Data();
    opened.verification = context.verifyOpaqueSignature(signedData, opened.plain);
    // This test comes before the general one so that input of the wrong kind gets a message naming
    // the file. A signature that does not match is not an error here: its status is left for
    // reportSignatures.
    if (opened.verification.error().code() == GPG_ERR_NO_DATA ||
        opened.verification.numSignatures() == 0) {
        throw PgpFailure(
            QStringLiteral("'%1' is not a ciphertext, signature, or key file.").arg(input));
    }
    throwIfFailed(opened.verification.error(), QStringLiteral("Signature check failed"));
}

int offerKeys(GpgME::Context& context, const QByteArray& data, const QString& input,
              const Terminal& terminal) {
    // Without someone to ask, the keys are added straight away. Declining is a normal outcome too,
    // and returns 0 just as adding does.
    if (terminal.interactive()) {
        if (!terminal.confirm(QStringLiteral("File contains key(s).  Do you want to add them to "
                                             "your key ring (y/N)? "))) {
            Terminal::note(QStringLiteral("Keys not added."));
            return 0;
        }
    } else {
        Terminal::say(QStringLiteral("File contains key(s); adding them to your key ring."));
    }
    addKeysToRing(context, data, input);
    return 0;
}

// Hands the text to the program through the private channel it opened for this run.
bool showInProgram(const std::string& text) {
    bool valid = false;
    const int fd = qEnvironmentVariableIntValue(PrivateChannelVariable, &valid);
    // The variable must hold the number of a descriptor that is really open in this process;
    // F_GETFD fails on a closed one. In each of these cases the caller shows the text on the
    // terminal instead.
    if (!valid || fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
        return false;
    }
    // Once writing has begun there is no falling back to the terminal: a failure ends the run,
    // since part of the text may already have been delivered.
    if (!writeAll(fd, text)) {
        throw PgpFailure(QStringLiteral("Can't hand the eyes-only message to Nimbrel."));
    }
    ::close(fd);
    return true;
}

}  // namespace

int runDecrypt(const PgpCommand& command, Session& session) {
    if (command.operands.size() > 1) {
        throw PgpFailure(QStringLiteral("Too many arguments: give one file to decrypt."),
                         PgpFailure::UsageError);
    }
    const std::string& inputPath = command.operands.front();
    const QString input = QString::fromStdString(inputPath);
    const std::string cipherText = readInputFile(inputPath);
    std::unique_ptr<GpgME::Context> context = session.newContext();
    GpgME::Data cipher(cipherText.data(), cipherText.size(), true);
    // Keys are handled before any Opened exists, as there is no text to save or signature to
    // report.
    if (cipher.type() == GpgME::Data::PGPKey) {
        return offerKeys(*context, QByteArray::fromStdString(cipherText), input,
                         session.terminal());
    }
    Opened opened;
    // A message that only carries a signature (clear-signed or not) is checked instead.
    if (cipher.type() == GpgME::Data::PGPSigned || !decrypt(*context, cipher, opened)) {
        // The decryption attempt may have read to the end of the data; verification must start
        // again from its first byte.
        cipher.seek(0, SEEK_SET);
        verify(*context, cipher, opened, input);
    }
    // The verdict is printed before the text is delivered, so it also appears when saving fails
    // afterwards.
    const bool signaturesGood = reportSignatures(*context, opened.verification);
    const std::string plainText = outputBytes(opened.plain, false);
    // Either the m option of this run or the name the sender stored in the message is enough to
    // keep the text off the disk; -o is not consulted then.
    if (command.eyesOnly || opened.literalName == EyesOnlyFileName) {
        // Shown, never written to disk: in the program's own window when it started this run,
        // else on the terminal.
        if (showInProgram(plainText)) {
            Terminal::note(
                QStringLiteral("This message is marked For Your Eyes Only; it is "
                               "shown in Nimbrel's window and not saved."));
        } else {
            Terminal::note(
                QStringLiteral("This message is marked For Your Eyes Only; it is "
                               "shown here and not saved."));
            Terminal::show(plainText);
        }
    } else {
        // Without -o, "mail.asc" is written to "mail", while ".profile" keeps its name because its
        // only dot comes first.
        const std::string outputPath =
            command.outputFile.empty() ? withoutExtension(inputPath) : command.outputFile;
        saveOutputFile(outputPath, plainText, inputPath, session.terminal(), command.force);
        Terminal::note("Plaintext filename: " + outputPath);
    }
    // The text has been delivered even when a signature is bad; the caller learns of it from this
    // value.
    return signaturesGood ? 0 : PgpFailure::GeneralError;
}

}  // namespace nimbrel
