#include "tools/nimbrel-pgp/Encryption.h"

#include <optional>

#include "platform/FileWipe.h"
#include "tools/nimbrel-pgp/Armour.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/GpgRun.h"
#include "tools/nimbrel-pgp/NamedRecipients.h"
#include "tools/nimbrel-pgp/OutputFile.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Terminal.h"

namespace nimbrel {

namespace {

bool armoured(const PgpCommand& command) {
    return command.armour || command.clearSign;
}

// What gpg is asked to do, apart from the keys.
std::vector<std::string> operationArguments(const PgpCommand& command) {
    if (command.clearSign && !command.encrypt && !command.conventional) {
        // A clear signature is always made over canonical text.
        return {"--armor", "--clearsign"};
    }
    const std::string literalName = command.eyesOnly        ? std::string(EyesOnlyFileName)
                                    : command.remailerLayer ? std::string()
                                                            : fileNameOf(command.operands.front());
    std::vector<std::string> arguments{"--set-filename", literalName};
    if (command.armour) {
        arguments.push_back("--armor");
    }
    // Text mode: a literal packet of format t over canonical text (CR LF line ends), so that the
    // receiving PGP writes the text with its own line ends; a signature is made over that text.
    if (command.textMode) {
        arguments.push_back("--textmode");
    }
    if (command.encrypt) {
        // PGP 2.x asked nothing about trust; a key in the ring is trusted for encryption.
        arguments.push_back("--always-trust");
        arguments.push_back("--encrypt");
    }
    if (command.conventional) {
        arguments.push_back("--symmetric");
    }
    if (command.sign) {
        arguments.push_back("--sign");
    }
    return arguments;
}

}  // namespace

std::vector<std::string> gpgArguments(const PgpCommand& command,
                                      const std::vector<std::string>& keyArguments) {
    std::vector<std::string> arguments = operationArguments(command);
    arguments.insert(arguments.end(), keyArguments.cbegin(), keyArguments.cend());
    arguments.push_back("--output");
    arguments.push_back("-");
    return arguments;
}

std::string failureWhat(const PgpCommand& command) {
    return command.encrypt || command.conventional ? "Encryption failed" : "Signing failed";
}

void saveEncryptionOutput(const PgpCommand& command, const Terminal& terminal, std::string output) {
    if (armoured(command)) {
        output = command.remailerLayer ? withoutArmourHeaders(output) : withVersionHeader(output);
    }
    const std::string& input = command.operands.front();
    const std::string extension = armoured(command) ? ".asc" : ".pgp";
    const std::string outputPath = command.outputFile.empty()
                                       ? replaceExtension(input, extension)
                                       : withDefaultExtension(command.outputFile, extension);
    // The plaintext is destroyed for good only once the ciphertext is safe; a plaintext that
    // never reached the disk (the program's own temporary file) can leave the output to
    // writeback.
    const bool inputOnDisk = command.wipe && fileDataMayBeOnDisk(InputFile(input).fd);
    saveOutputFile(outputPath, output, input, terminal, command.force, inputOnDisk);
    Terminal::note((armoured(command) ? "Transport armor file: " : "Ciphertext file: ") +
                   outputPath);
    if (command.wipe) {
        const WipeOutcome wiped = wipeFile(input.c_str());
        if (wiped != WipeOutcome::Wiped) {
            throw PgpFailure("Can't wipe '" + input + "': " + wipeOutcomeDescription(wiped) + ".");
        }
        Terminal::note("File " + input + " wiped and deleted.");
    }
}

bool encryptToNamedRecipients(const PgpCommand& command, const Terminal& terminal, bool batchMode) {
    if (command.operation != PgpOperation::EncryptOrSign || !command.encrypt || command.sign ||
        command.conventional || command.operands.empty()) {
        return false;
    }
    const std::vector<std::string> userIds(command.operands.cbegin() + 1, command.operands.cend());
    const std::optional<std::vector<std::string>> named = namedRecipientArguments(userIds);
    if (!named) {
        return false;
    }
    GpgRunResult run;
    {
        const InputFile input(command.operands.front());
        run = runGpg(gpgArguments(command, *named), input.fd, batchMode);
    }
    if (!run.succeeded) {
        return false;
    }
    saveEncryptionOutput(command, terminal, std::move(run.output));
    return true;
}

}  // namespace nimbrel
