/*
 * Carries out the commands that view, add, remove and extract keys, working on the GnuPG key ring
 * through GPGME. Each command takes a context of its own from the session; removal and extraction
 * list the public ring first and choose one key from it by user ID. Failures leave as PgpFailure,
 * so a returned 0 means that nothing failed, which includes a removal the user declined. The
 * import is a function apart from its command, taking bytes already read and a name for the
 * messages.
 */
#include <QList>

#include <gpgme++/data.h>
#include <gpgme++/importresult.h>

#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/KeyListing.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

// A missing operand ends the command with the usage exit code 2 and the caller's message. An
// operand that is present but empty is returned as it is.
QString operand(const PgpCommand& command, size_t index, const QString& missing) {
    if (index >= command.operands.size()) {
        throw PgpFailure(missing, PgpFailure::UsageError);
    }
    return QString::fromStdString(command.operands[index]);
}

// listedKey leaves the secret flag false, so the key is shown with "pub".
void showKey(const GpgME::Key& key) {
    for (const QString& line : keyListingLines(listedKey(key))) {
        Terminal::note(line);
    }
}

}  // namespace

void addKeysToRing(GpgME::Context& context, const QByteArray& data, const QString& source) {
    // The last argument makes GPGME copy the bytes, so keys does not depend on the buffer of data.
    const GpgME::Data keys(data.constData(), static_cast<size_t>(data.size()), true);
    const GpgME::ImportResult result = context.importKeys(keys);
    throwIfFailed(result.error(), QStringLiteral("Can't add the keys of '%1'").arg(source));
    // Data without any key need not be an error to GPGME, so the count is tested as well.
    if (result.numConsidered() == 0) {
        throw PgpFailure(QStringLiteral("No keys found in '%1'.").arg(source));
    }
    // Said before the check for rejected keys, because keys that were added stay in the ring even
    // when the function then throws.
    Terminal::say(QStringLiteral("Keys added from '%1': %2 new, %3 unchanged, %4 new user IDs.")
                      .arg(source)
                      .arg(result.numImported())
                      .arg(result.numUnchanged())
                      .arg(result.newUserIDs()));
    if (result.notImported() > 0) {
        throw PgpFailure(QStringLiteral("%1 key(s) in '%2' could not be added.")
                             .arg(result.notImported())
                             .arg(source));
    }
}

int runViewKeys(const PgpCommand& command, Session& session) {
    // PGP 2.x's "-kv [ID] [ring]"; an empty ID matches every key.
    const bool secret = command.operands.size() > 1 &&
                        namesSecretRing(QString::fromStdString(command.operands.at(1)));
    std::unique_ptr<GpgME::Context> context = session.newContext();
    const std::vector<GpgME::Key> ring = listKeys(*context, secret);
    const QString id =
        command.operands.empty() ? QString() : QString::fromStdString(command.operands.front());
    // The empty ID must be handled here: matchingKeys finds nothing for it. An ID that matches no
    // key is not a failure either; the listing then ends with a count of 0.
    const std::vector<GpgME::Key> shown = id.isEmpty() ? ring : matchingKeys(ring, id);
    QList<ListedKey> listed;
    for (const GpgME::Key& key : shown) {
        listed.append(listedKey(key));
        // listedKey cannot tell which ring the key was listed from, so the mark that turns "pub"
        // into "sec" is set here.
        listed.last().secret = secret;
    }
    Terminal::show(formatKeyListing(keyRingFile(secret), listed).toUtf8());
    return 0;
}

int runAddKeys(const PgpCommand& command, Session& session) {
    const QString file = operand(command, 0, QStringLiteral("-ka needs the file of keys to add."));
    // The file is read before a context is made, so an unreadable file fails without touching the
    // key ring.
    const QByteArray data = QByteArray::fromStdString(readInputFile(file.toStdString()));
    std::unique_ptr<GpgME::Context> context = session.newContext();
    addKeysToRing(*context, data, file);
    return 0;
}

int runRemoveKey(const PgpCommand& command, Session& session) {
    const QString userId = operand(command, 0, QStringLiteral("-kr needs the user ID of the key."));
    std::unique_ptr<GpgME::Context> context = session.newContext();
    // KeyUse::Any lets a revoked or expired key be removed too. If several keys match, the first
    // in ring order is taken, which is why it is shown before the question.
    const GpgME::Key key = findKey(listKeys(*context, false), userId, KeyUse::Any);
    showKey(key);
    // A secret key cannot be restored from anywhere; this program never deletes one.
    if (!matchingKeys(listKeys(*context, true),
                      QStringLiteral("0x") + QString::fromLatin1(key.primaryFingerprint()))
             .empty()) {
        throw PgpFailure(
            QStringLiteral("This key has a secret part in your key ring; it is not "
                           "removed.  Remove it with gpg --delete-secret-keys."));
    }
    // Without an interactive terminal the key is removed unasked; the check for a secret part
    // above applies in both cases.
    const Terminal& terminal = session.terminal();
    if (terminal.interactive() &&
        !terminal.confirm(QStringLiteral("Are you sure you want this key removed (y/N)? "))) {
        Terminal::note(QStringLiteral("Key not removed."));
        return 0;
    }
    // The false forbids GPGME to delete a key that has a secret part, a second guard behind the
    // check above.
    throwIfFailed(context->deleteKey(key, false), QStringLiteral("Can't remove the key"));
    Terminal::note(QStringLiteral("Key removed from key ring."));
    return 0;
}

int runExtractKey(const PgpCommand& command, Session& session) {
    const QString userId = operand(command, 0, QStringLiteral("-kx needs the user ID of the key."));
    const QString file =
        operand(command, 1, QStringLiteral("-kx needs the file to extract the key into."));
    std::unique_ptr<GpgME::Context> context = session.newContext();
    const GpgME::Key key = findKey(listKeys(*context, false), userId, KeyUse::Any);
    // Must be set before the export, which writes its data in the form chosen here.
    context->setArmor(command.armour);
    GpgME::Data exported;
    // The fingerprint, not the user's text, goes to gpg, so only the key chosen by findKey is
    // exported and not others whose user IDs also match.
    throwIfFailed(context->exportPublicKeys(key.primaryFingerprint(), exported),
                  QStringLiteral("Can't extract the key"));
    const std::string data = outputBytes(exported, command.armour);
    // An export that yields nothing may still report success; this test keeps an empty file from
    // being written.
    if (data.empty()) {
        throw PgpFailure(QStringLiteral("Can't extract the key: GnuPG gave no data."));
    }
    const std::string path =
        withDefaultExtension(file.toStdString(), command.armour ? ".asc" : ".pgp");
    // The empty input path turns off the comparison with an input file, since the data comes from
    // the key ring.
    saveOutputFile(path, data, std::string(), session.terminal(), command.force);
    showKey(key);
    Terminal::note("Key extracted to file '" + path + "'.");
    return 0;
}

}  // namespace nimbrel
