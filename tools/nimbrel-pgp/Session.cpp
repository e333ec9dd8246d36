#include "tools/nimbrel-pgp/Session.h"

#include <QFile>
#include <cstdlib>
#include <cstring>

#include <gpgme++/engineinfo.h>
#include <gpgme++/error.h>
#include <gpgme++/global.h>

#include "tools/nimbrel-pgp/PgpFailure.h"

namespace nimbrel {

namespace {

QByteArray readPassphraseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PgpFailure(QStringLiteral("Can't read the pass phrase file '%1'.").arg(path));
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

}  // namespace

Session::Session(bool batchMode) : m_terminal(batchMode), m_batchMode(batchMode) {
    const QString passphraseFile = qEnvironmentVariable("NIMBREL_PGP_PASSPHRASE_FILE");
    if (!passphraseFile.isEmpty()) {
        m_passphrase = readPassphraseFile(passphraseFile);
        m_usePassphraseFile = true;
    }
    m_askOnTerminal = !m_usePassphraseFile && !m_batchMode && m_terminal.interactive();
}

std::unique_ptr<GpgME::Context> Session::newContext() {
    if (!m_engineChecked) {
        throwIfFailed(GpgME::checkEngine(GpgME::OpenPGP), QStringLiteral("GnuPG cannot be used"));
        m_engineChecked = true;
    }
    std::unique_ptr<GpgME::Context> context = GpgME::Context::create(GpgME::OpenPGP);
    if (!context) {
        throw PgpFailure(QStringLiteral("GnuPG (gpg) cannot be started."));
    }
    context->setOffline(true);
    // As with PGP 2.x, a conventional pass phrase is asked for each time; gpg-agent would
    // otherwise keep it and open the next message without asking.
    throwIfFailed(context->setFlag("no-symkey-cache", "1"),
                  QStringLiteral("Can't set up pass phrase entry"));
    if (m_usePassphraseFile || m_batchMode || m_askOnTerminal) {
        throwIfFailed(context->setPinentryMode(GpgME::Context::PinentryLoopback),
                      QStringLiteral("Can't set up pass phrase entry"));
        context->setPassphraseProvider(this);
    }
    return context;
}

char* Session::getPassphrase(const char* useridHint, const char*, bool previousWasBad,
                             bool& canceled) {
    if (m_askOnTerminal) {
        // Three tries, as PGP 2.x gave.
        constexpr int Tries = 3;
        canceled = m_terminalAnswers >= Tries;
        if (canceled) {
            return nullptr;
        }
        if (previousWasBad) {
            Terminal::note(std::string_view("Error:  Bad pass phrase."));
        }
        ++m_terminalAnswers;
        constexpr std::size_t Capacity = 1024;
        // GPGME releases the answer with free().
        char* answer = static_cast<char*>(std::calloc(Capacity, 1));
        canceled =
            answer == nullptr ||
            !m_terminal.askPassphrase(useridHint != nullptr ? useridHint : "", answer, Capacity);
        if (canceled) {
            std::free(answer);
            return nullptr;
        }
        return answer;
    }
    // Without a pass phrase, or after it was refused once, asking again cannot help.
    canceled = !m_usePassphraseFile || previousWasBad;
    if (canceled) {
        return nullptr;
    }
    // GPGME releases the answer with free().
    char* answer = static_cast<char*>(std::malloc(static_cast<size_t>(m_passphrase.size()) + 1));
    std::memcpy(answer, m_passphrase.constData(), static_cast<size_t>(m_passphrase.size()) + 1);
    return answer;
}

void throwIfFailed(const GpgME::Error& error, const QString& what) {
    // An Error converts to false when it only says "cancelled", so test its code.
    if (error.code() == GPG_ERR_NO_ERROR) {
        return;
    }
    if (error.isCanceled()) {
        throw PgpFailure(what + QStringLiteral(": no pass phrase was given."));
    }
    throw PgpFailure(what + QStringLiteral(": ") + QString::fromLocal8Bit(error.asString()));
}

}  // namespace nimbrel
