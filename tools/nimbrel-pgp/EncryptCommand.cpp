#include <QFileInfo>
#include <vector>

#include <gpgme++/data.h>
#include <gpgme++/encryptionresult.h>
#include <gpgme++/signingresult.h>

#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"
#include "tools/nimbrel-pgp/Armour.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/NamedRecipients.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

std::vector<GpgME::Key> recipientKeys(GpgME::Context& context, const QStringList& userIds) {
    if (userIds.isEmpty()) {
        throw PgpFailure(QStringLiteral("No user ID given to encrypt to."));
    }
    const std::vector<GpgME::Key> ring = listKeys(context, false);
    std::vector<GpgME::Key> recipients;
    for (const QString& userId : userIds) {
        recipients.push_back(findKey(ring, userId, KeyUse::Encrypt));
    }
    return recipients;
}

void chooseSigningKey(GpgME::Context& context, const QString& signingId) {
    // Without -u, gpg signs with its default key, as PGP 2.x used the first secret key.
    if (signingId.isEmpty()) {
        return;
    }
    const GpgME::Key signer = findKey(listKeys(context, true), signingId, KeyUse::Sign);
    throwIfFailed(context.addSigningKey(signer), QStringLiteral("Can't use the signing key"));
}

void encrypt(GpgME::Context& context, const PgpCommand& command,
             const std::vector<GpgME::Key>& recipients, const GpgME::Data& plain,
             GpgME::Data& output) {
    // PGP 2.x asked nothing about trust; a key in the ring is trusted for encryption.
    const auto flags = static_cast<GpgME::Context::EncryptionFlags>(
        GpgME::Context::AlwaysTrust |
        (command.conventional ? GpgME::Context::Symmetric : GpgME::Context::None));
    if (command.sign) {
        const auto results = context.signAndEncrypt(recipients, plain, output, flags);
        throwIfFailed(results.first.error(), QStringLiteral("Signing failed"));
        throwIfFailed(results.second.error(), QStringLiteral("Encryption failed"));
    } else {
        throwIfFailed(context.encrypt(recipients, plain, output, flags).error(),
                      QStringLiteral("Encryption failed"));
    }
}

void sign(GpgME::Context& context, const PgpCommand& command, const GpgME::Data& plain,
          GpgME::Data& output) {
    const GpgME::SignatureMode mode =
        command.clearSign ? GpgME::Clearsigned : GpgME::NormalSignatureMode;
    throwIfFailed(context.sign(plain, output, mode).error(), QStringLiteral("Signing failed"));
}

// Encryption, signing or both with the keys chosen from the listed key ring.
GpgME::Data throughKeyRing(const PgpCommand& command, Session& session, const QByteArray& plainText,
                           const QByteArray& literalName) {
    std::unique_ptr<GpgME::Context> context = session.newContext();
    // Conventional encryption needs no key; the user IDs the program appends anyway are unused.
    const std::vector<GpgME::Key> recipients =
        command.encrypt ? recipientKeys(*context, command.operands.mid(1))
                        : std::vector<GpgME::Key>();
    if (command.sign) {
        chooseSigningKey(*context, command.signingId);
    }
    context->setArmor(command.armour || command.clearSign);
    context->setTextMode(command.textMode);

    GpgME::Data plain(plainText.constData(), static_cast<size_t>(plainText.size()), true);
    plain.setFileName(literalName.constData());
    GpgME::Data output;
    if (command.encrypt || command.conventional) {
        encrypt(*context, command, recipients, plain, output);
    } else {
        sign(*context, command, plain, output);
    }
    return output;
}

}  // namespace

int runEncryptOrSign(const PgpCommand& command, Session& session) {
    if (command.operands.isEmpty()) {
        throw PgpFailure(QStringLiteral("No input file given."), PgpFailure::UsageError);
    }
    const QString input = command.operands.first();
    const QByteArray plainText = readInputFile(input);
    const bool armoured = command.armour || command.clearSign;
    const QByteArray literalName = command.eyesOnly
                                       ? QByteArray(EyesOnlyFileName)
                                       : QFile::encodeName(QFileInfo(input).fileName());

    // Plain encryption to keys lets gpg find the keys in the same run; anything it cannot do
    // that way takes the ring route.
    GpgME::Data output;
    const bool encryptOnly = command.encrypt && !command.sign && !command.conventional;
    if (!encryptOnly || !encryptToNamedKeys(command.operands.mid(1), plainText, literalName,
                                            armoured, command.textMode, output)) {
        output = throughKeyRing(command, session, plainText, literalName);
    }

    const QString extension = armoured ? QStringLiteral(".asc") : QStringLiteral(".pgp");
    const QString outputPath = command.outputFile.isEmpty()
                                   ? replaceExtension(input, extension)
                                   : withDefaultExtension(command.outputFile, extension);
    saveOutputFile(outputPath, outputBytes(output, armoured), input, session.terminal(),
                   command.force);
    Terminal::note((armoured ? QStringLiteral("Transport armor file: %1")
                             : QStringLiteral("Ciphertext file: %1"))
                       .arg(outputPath));
    if (command.wipe) {
        try {
            WipeFile(input);
        } catch (const RuntimeFailure& failure) {
            throw PgpFailure(
                QStringLiteral("Can't wipe '%1': %2.").arg(input, failure.description()));
        }
        Terminal::note(QStringLiteral("File %1 wiped and deleted.").arg(input));
    }
    return 0;
}

QByteArray outputBytes(GpgME::Data& output, bool armoured) {
    const std::string bytes = output.toString();
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return armoured ? withVersionHeader(data) : data;
}

}  // namespace nimbrel
