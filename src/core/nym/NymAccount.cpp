#include "core/nym/NymAccount.h"

#include "core/pgp/MessageEncryptor.h"
#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpFiles.h"
#include "core/remailers/ChainBuilder.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/state/MessageSnapshot.h"
#include "core/state/ProgramConstants.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

// Tells the main window about the key ring run for as long as it lasts.
class KeyRingRun {
  public:
    explicit KeyRingRun(NymAccount& account) : m_account(account) {
        emit m_account.keyRingRunChanged(true);
    }
    ~KeyRingRun() { emit m_account.keyRingRunChanged(false); }
    KeyRingRun(const KeyRingRun&) = delete;
    KeyRingRun& operator=(const KeyRingRun&) = delete;

  private:
    NymAccount& m_account;
};

}  // namespace

// Marks step 5 in progress for as long as it runs, whichever way it ends.
class NymAccount::ComposingScope {
  public:
    explicit ComposingScope(NymAccount& account) : m_account(account) {
        m_account.m_composing = true;
        emit m_account.stateChanged();
    }
    ~ComposingScope() {
        m_account.m_composing = false;
        emit m_account.stateChanged();
    }
    ComposingScope(const ComposingScope&) = delete;
    ComposingScope& operator=(const ComposingScope&) = delete;

  private:
    NymAccount& m_account;
};

NymAccount::NymAccount(const NymAccountServices& services, QObject* parent)
    : QObject(parent),
      m_state(services.state),
      m_message(services.message),
      m_settings(services.settings),
      m_prompts(services.prompts),
      m_dialogs(services.dialogs),
      m_runner(services.runner),
      m_pgp(services.pgp),
      m_encryptor(services.encryptor) {
    connect(&m_pgp, &PgpDriver::busyChanged, this, &NymAccount::stateChanged);
}

bool NymAccount::StoreNym(const QString& nym, const QString& fullNym) {
    m_state.NymName = nym;
    m_state.NymFullName = fullNym;
    if (m_state.NymName.isEmpty()) {
        m_prompts.messageBox(QStringLiteral("You need to provide a nym to continue."),
                             QStringLiteral("Nym"), PromptIcon::Stop, PromptButtons::Ok);
        return false;
    }
    m_settings.WriteSetting(SettingsSection::NymServer, QStringLiteral("nym"), m_state.NymName);
    m_settings.WriteSetting(SettingsSection::NymServer, QStringLiteral("fullNym"),
                            m_state.NymFullName);
    return true;
}

void NymAccount::SetPassphrase(const QString& passphrase) {
    m_state.NymPassphrase = passphrase;
}

bool NymAccount::ready() const {
    return !m_composing && !m_pgp.busy();
}

QString NymAccount::ServerRecipient() {
    return QStringLiteral("Pseudonymous Remailer <") + NymAliasAddress() + QLatin1Char('>');
}

QString NymAccount::ServerKeyFile() const {
    return joinPath(m_state.ProgramDirectory, QStringLiteral("nymkey.txt"));
}

bool NymAccount::SetAsideMessage() {
    m_requestComposed = false;
    if (m_message.bodyText().isEmpty()) {
        return true;
    }
    const PromptAnswer answer = m_prompts.messageBox(
        QStringLiteral("The nym wizard composes its request to the nym server in the message "
                       "window, starting from an empty message.  Your message will be set aside "
                       "and put back when the wizard is cancelled or once the request has been "
                       "sent.") +
            CRLF + CRLF + QStringLiteral("Go on?"),
        QStringLiteral("Nym"), PromptIcon::Question, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes) {
        return false;
    }
    // A message set aside by an earlier run that was never put back is the user's own; the
    // window now holds what that run left.
    if (!m_setAside) {
        m_setAside.emplace(m_message);
    }
    m_message.setBodyText(QString());
    return true;
}

void NymAccount::WizardCancelled() {
    if (!m_requestComposed) {
        putBackMessage();
    }
}

void NymAccount::MessageSent() {
    if (m_requestComposed) {
        m_requestComposed = false;
        putBackMessage();
    }
}

void NymAccount::putBackMessage() {
    if (m_setAside) {
        m_setAside->restore(m_message);
        m_setAside.reset();
    }
}

bool NymAccount::ComposeAccountRequest() {
    // A run beside another PGP run would share its key ring and temp files.
    if (!ready()) {
        return false;
    }
    const ComposingScope scope(*this);
    const MessageSnapshot before(m_message);
    try {
        addServerKey();
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("nym"),
                      QStringLiteral("Error in shelling to PGP."));
        return false;
    }
    if (m_state.Os2DelayFlag == QLatin1String("true")) {
        m_dialogs.showOs2Pause();
    }
    // The server's key must be in the list before the request can be encrypted to it.
    m_pgp.RefreshKeyList();

    ChainBuilder builder(m_state, m_message, m_dialogs, m_prompts, m_encryptor);
    if (!builder.BuildRemailerChain()) {
        // A reply block that stops half-way or lacks a layer would route the nym's mail
        // without the protection chosen for it.
        before.restore(m_message);
        return false;
    }
    composeRequestLines();
    m_message.setToText(ServerRecipient());
    if (!m_encryptor.EncryptMessage(ServerRecipient(), QStringLiteral("-eatw"))) {
        // The request holds the passphrase in the clear; it must not stay in the window.
        before.restore(m_message);
        return false;
    }
    m_requestComposed = true;
    return true;
}

void NymAccount::addServerKey() {
    const QString commandLine =
        pgpProgram(m_state) + QStringLiteral(" -ka ") + argumentWord(ServerKeyFile());
    const KeyRingRun run(*this);
    // A refused key shows later, when the request finds no key to be encrypted to.
    m_runner.WaitForChild(commandLine, m_state.PgpWindowStyle);
}

void NymAccount::composeRequestLines() {
    m_message.setCaretPosition(0);
    m_message.insertAtCaret(QStringLiteral("::") + CRLF);
    m_message.insertAtCaret(QStringLiteral("Anon-To: ") + m_message.toText() + CRLF + CRLF);
    m_message.setCaretPosition(0);
    m_message.insertAtCaret(QStringLiteral("From: ") + m_state.NymName + QLatin1Char('@') +
                            NymServerHost() + CRLF + QStringLiteral("New-Password: ") +
                            m_state.NymPassphrase + CRLF + QStringLiteral("Reply-Block:") + CRLF);
}

}  // namespace nimbrel
