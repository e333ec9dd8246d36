#pragma once

#include <QByteArray>
#include <memory>

#include <gpgme++/context.h>
#include <gpgme++/interfaces/passphraseprovider.h>

#include "tools/nimbrel-pgp/Terminal.h"

namespace nimbrel {

// What every PGP operation of one run shares: the terminal and the way pass phrases are got.
//
// On a terminal, a pass phrase is asked there, as PGP 2.x asked it (gpg's loopback pinentry):
// the console of the program and a plain terminal need no pinentry window, and a pinentry that
// cannot work there (pinentry-curses on a terminal gpg-agent does not know) is never started.
// Without a terminal they come from gpg-agent's pinentry. Two switches let the program run
// without any prompt: NIMBREL_PGP_PASSPHRASE_FILE names a file whose first line is the pass
// phrase (for tests and scripted use; the file should be readable by its owner only), and batch
// mode (NIMBREL_PGP_BATCH=1 or +batchmode) never asks at all, so an operation that needs a pass
// phrase it does not have fails instead of waiting.
class Session : private GpgME::PassphraseProvider {
  public:
    explicit Session(bool batchMode);

    const Terminal& terminal() const { return m_terminal; }
    bool batchMode() const { return m_batchMode; }

    // An OpenPGP context with this run's pass-phrase handling, working offline (no key server
    // is ever asked). GnuPG's engine is checked on the first call only, since the check is a
    // gpg run of its own. Throws PgpFailure when GnuPG cannot be used.
    std::unique_ptr<GpgME::Context> newContext();

  private:
    char* getPassphrase(const char* useridHint, const char* description, bool previousWasBad,
                        bool& canceled) override;

    Terminal m_terminal;
    bool m_batchMode;
    bool m_usePassphraseFile = false;
    bool m_askOnTerminal = false;
    int m_terminalAnswers = 0;
    bool m_engineChecked = false;
    QByteArray m_passphrase;
};

// Throws PgpFailure with "what: reason" when error is set; a cancelled pass-phrase entry gets
// its own wording.
void throwIfFailed(const GpgME::Error& error, const QString& what);

}  // namespace nimbrel
