// nimbrel-pgp: PGP 2.x's command lines carried out with GnuPG.
//
// A program's PGP runs come in quick series (each hop of a remailer chain is one), and most are
// plain encryption to user IDs that gpg can find by itself. This program does those in a single
// gpg run and is built without Qt and GPGME, whose loading would take longer than its own work;
// every other command line it hands over unchanged to nimbrel-pgp-full, installed beside it.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/Encryption.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Terminal.h"

using namespace nimbrel;

namespace {

constexpr char FullProgramName[] = "nimbrel-pgp-full";

// The folder of this program's executable, without a final slash; empty when it is unknown.
std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// Replaces this process by nimbrel-pgp-full with the same arguments: beside this program (a
// build folder), else in PREFIX/libexec/nimbrel when this one is in PREFIX/bin.
[[noreturn]] void handOver(char** argv) {
    const std::string folder = ownFolder();
    int error = ENOENT;
    for (const std::string& candidate :
         {folder + '/' + FullProgramName, folder + "/../libexec/nimbrel/" + FullProgramName}) {
        argv[0] = const_cast<char*>(candidate.c_str());
        ::execv(candidate.c_str(), argv);
        if (errno != ENOENT) {
            error = errno;
        }
    }
    Terminal::diagnose(std::string("Can't start ") + FullProgramName + ": " + std::strerror(error) +
                       ".");
    ::_exit(PgpFailure::GeneralError);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const PgpCommand command =
            parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        const bool batchMode = command.batchMode || batchRequestedByEnvironment();
        if (encryptToNamedRecipients(command, Terminal(batchMode), batchMode)) {
            return 0;
        }
    } catch (const PgpFailure& failure) {
        Terminal::diagnose(failure.message());
        return failure.exitCode();
    }
    handOver(argv);
}
