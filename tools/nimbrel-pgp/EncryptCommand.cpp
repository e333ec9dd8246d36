#include <QFileInfo>

#include <gpgme++/data.h>

#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"
#include "tools/nimbrel-pgp/Armour.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/GpgRun.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/NamedRecipients.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

QString fingerprintOf(const GpgME::Key& key) {
    return QString::fromLatin1(key.primaryFingerprint());
}

// The recipients found in the listed key ring, by fingerprint; throws PgpFailure naming the
// user ID that names no usable key.
QStringList ringRecipientArguments(GpgME::Context& context, const QStringList& userIds) {
    if (userIds.isEmpty()) {
        throw PgpFailure(QStringLiteral("No user ID given to encrypt to."));
    }
    const std::vector<GpgME::Key> ring = listKeys(context, false);
    QStringList arguments;
    for (const QString& userId : userIds) {
        arguments << QStringLiteral("--recipient")
                  << fingerprintOf(findKey(ring, userId, KeyUse::Encrypt));
    }
    return arguments;
}

// Without -u, gpg signs with its default key, as PGP 2.x used the first secret key.
QStringList signerArguments(GpgME::Context& context, const QString& signingId) {
    if (signingId.isEmpty()) {
        return {};
    }
    return {QStringLiteral("--local-user"),
            fingerprintOf(findKey(listKeys(context, true), signingId, KeyUse::Sign))};
}

// What gpg is asked to do, apart from the keys.
QStringList operationArguments(const PgpCommand& command, const QByteArray& literalName) {
    if (command.clearSign && !command.encrypt && !command.conventional) {
        // A clear signature is always made over canonical text.
        return {QStringLiteral("--armor"), QStringLiteral("--clearsign")};
    }
    QStringList arguments{QStringLiteral("--set-filename"), QString::fromLocal8Bit(literalName)};
    if (command.armour) {
        arguments << QStringLiteral("--armor");
    }
    // Text mode: a literal packet of format t over canonical text (CR LF line ends), so that the
    // receiving PGP writes the text with its own line ends; a signature is made over that text.
    if (command.textMode) {
        arguments << QStringLiteral("--textmode");
    }
    if (command.encrypt) {
        // PGP 2.x asked nothing about trust; a key in the ring is trusted for encryption.
        arguments << QStringLiteral("--always-trust") << QStringLiteral("--encrypt");
    }
    if (command.conventional) {
        arguments << QStringLiteral("--symmetric");
    }
    if (command.sign) {
        arguments << QStringLiteral("--sign");
    }
    return arguments;
}

QString failureWhat(const PgpCommand& command) {
    return command.encrypt || command.conventional ? QStringLiteral("Encryption failed")
                                                   : QStringLiteral("Signing failed");
}

QByteArray encryptOrSign(const PgpCommand& command, Session& session, const QByteArray& plainText,
                         const QByteArray& literalName) {
    const QStringList operation = operationArguments(command, literalName);
    const QStringList userIds = command.operands.mid(1);
    const QStringList toStdout{QStringLiteral("--output"), QStringLiteral("-")};

    // Plain encryption to keys lets gpg find the keys in the same run; anything it cannot do
    // that way takes the ring route.
    if (command.encrypt && !command.sign && !command.conventional) {
        if (const std::optional<QStringList> named = namedRecipientArguments(userIds)) {
            const GpgRunResult run =
                runGpg(operation + *named + toStdout, plainText, session.batchMode());
            if (run.succeeded) {
                return run.output;
            }
        }
    }
    std::unique_ptr<GpgME::Context> context = session.newContext();
    // Conventional encryption needs no key; the user IDs the program appends anyway are unused.
    QStringList keys = command.encrypt ? ringRecipientArguments(*context, userIds) : QStringList();
    if (command.sign) {
        keys += signerArguments(*context, command.signingId);
    }
    const GpgRunResult run = runGpg(operation + keys + toStdout, plainText, session.batchMode());
    if (!run.succeeded) {
        throw PgpFailure(failureWhat(command) + QStringLiteral(": ") + failureReason(run));
    }
    return run.output;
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
    QByteArray output = encryptOrSign(command, session, plainText, literalName);
    if (armoured) {
        output = withVersionHeader(output);
    }

    const QString extension = armoured ? QStringLiteral(".asc") : QStringLiteral(".pgp");
    const QString outputPath = command.outputFile.isEmpty()
                                   ? replaceExtension(input, extension)
                                   : withDefaultExtension(command.outputFile, extension);
    saveOutputFile(outputPath, output, input, session.terminal(), command.force);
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
