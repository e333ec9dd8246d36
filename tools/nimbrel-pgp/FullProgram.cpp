// nimbrel-pgp-full: every PGP 2.x command line that nimbrel-pgp hands over, carried out with
// GnuPG through GPGME (the key ring listed and searched as PGP 2.x did).

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include <gpgme++/global.h>
#include <gpgme.h>

#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/Operations.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Session.h"
#include "tools/nimbrel-pgp/Terminal.h"

using namespace nimbrel;

namespace {

QString usageText() {
    return QStringLiteral(
        "Usage: nimbrel-pgp [options] file [user ID ...]\n"
        "  -e file ID...         encrypt to the keys of the user IDs\n"
        "  -c file               encrypt with a pass phrase only\n"
        "  -s file [-u ID]       sign (+clearsig=on for a clear signature)\n"
        "     letters a (armour), t (text), m (eyes only), w (wipe input) go with e, c, s\n"
        "  file [-o out]         decrypt or check a signature; add keys a file holds\n"
        "  -kv [ID [ring]]       list keys (ring secring.pgp: the secret keys)\n"
        "  -ka file              add keys\n"
        "  -kr ID                remove a key  -kxa ID file   extract a key in armour\n"
        "Switches: +clearsig=on +batchmode +force.  Environment: NIMBREL_PGP_BATCH=1 never\n"
        "asks; NIMBREL_PGP_PASSPHRASE_FILE names a file whose first line is the pass phrase;\n"
        "NIMBREL_PGP_REMAILER_LAYER=1 writes no armour header line and no literal file name.");
}

int run(const PgpCommand& command) {
    switch (command.operation) {
        case PgpOperation::Usage:
            Terminal::note(usageText());
            return PgpFailure::UsageError;
        case PgpOperation::Help:
            Terminal::say(usageText());
            return 0;
        default:
            break;
    }
    Session session(command.batchMode || batchRequestedByEnvironment());
    switch (command.operation) {
        case PgpOperation::EncryptOrSign:
            return runEncryptOrSign(command, session);
        case PgpOperation::Decrypt:
            return runDecrypt(command, session);
        case PgpOperation::ViewKeys:
            return runViewKeys(command, session);
        case PgpOperation::AddKeys:
            return runAddKeys(command, session);
        case PgpOperation::RemoveKey:
            return runRemoveKey(command, session);
        case PgpOperation::ExtractKey:
            return runExtractKey(command, session);
        default:
            return 0;
    }
}

// Standard output may be a file (the key listing is caught in one): a full disk must fail the
// run rather than leave a cut listing that looks complete.
int checkedOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Terminal::note(QStringLiteral("Can't write standard output: %1.")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return status == 0 ? PgpFailure::GeneralError : status;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        // Without this GPGME asks gpgconf for its folders and runs every engine it knows (gpg,
        // gpgsm, gpgconf) for its version before the first operation: five programs per run, more
        // than the one gpg run that does the work. gpg is then found on the search path, and the
        // GnuPG home is gpg's own default (see keyRingFile()).
        gpgme_set_global_flag("disable-gpgconf", "1");
        GpgME::initializeLibrary();
        return checkedOutput(run(parseCommandLine(arguments)));
    } catch (const PgpFailure& failure) {
        Terminal::diagnose(failure.message());
        return failure.exitCode();
    } catch (const std::exception& failure) {
        Terminal::diagnose(QString::fromLocal8Bit(failure.what()));
        return PgpFailure::GeneralError;
    }
}
