#include <gpgme++/data.h>

#include "tools/nimbrel-pgp/Armour.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/Encryption.h"
#include "tools/nimbrel-pgp/GpgRun.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"

namespace nimbrel {

namespace {

std::string fingerprintOf(const GpgME::Key& key) {
    return key.primaryFingerprint();
}

// The recipients found in the listed key ring, by fingerprint; throws PgpFailure naming the
// user ID that names no usable key.
std::vector<std::string> ringRecipientArguments(GpgME::Context& context,
                                                const std::vector<std::string>& userIds) {
    if (userIds.empty()) {
        throw PgpFailure(std::string("No user ID given to encrypt to."));
    }
    const std::vector<GpgME::Key> ring = listKeys(context, false);
    std::vector<std::string> arguments;
    for (const std::string& userId : userIds) {
        arguments.push_back("--recipient");
        arguments.push_back(
            fingerprintOf(findKey(ring, QString::fromStdString(userId), KeyUse::Encrypt)));
    }
    return arguments;
}

// Without -u, gpg signs with its default key, as PGP 2.x used the first secret key.
std::vector<std::string> signerArguments(GpgME::Context& context, const std::string& signingId) {
    if (signingId.empty()) {
        return {};
    }
    return {"--local-user",
            fingerprintOf(
                findKey(listKeys(context, true), QString::fromStdString(signingId), KeyUse::Sign))};
}

}  // namespace

int runEncryptOrSign(const PgpCommand& command, Session& session) {
    if (command.operands.empty()) {
        throw PgpFailure(std::string("No input file given."), PgpFailure::UsageError);
    }
    const InputFile input(command.operands.front());
    std::unique_ptr<GpgME::Context> context = session.newContext();
    // Conventional encryption needs no key; the user IDs the program appends anyway are unused.
    std::vector<std::string> keys;
    if (command.encrypt) {
        keys = ringRecipientArguments(
            *context,
            std::vector<std::string>(command.operands.cbegin() + 1, command.operands.cend()));
    }
    if (command.sign) {
        const std::vector<std::string> signer = signerArguments(*context, command.signingId);
        keys.insert(keys.end(), signer.cbegin(), signer.cend());
    }
    GpgRunResult run =
        runGpg(gpgArguments(command, keys), input.fd, session.batchMode(), &session.terminal());
    if (!run.succeeded) {
        throw PgpFailure(failureWhat(command) + ": " + failureReason(run));
    }
    saveEncryptionOutput(command, session.terminal(), std::move(run.output));
    return 0;
}

std::string outputBytes(GpgME::Data& output, bool armoured) {
    const std::string bytes = output.toString();
    return armoured ? withVersionHeader(bytes) : bytes;
}

}  // namespace nimbrel
