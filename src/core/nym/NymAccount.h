#pragma once

#include "core/state/MessageSnapshot.h"

#include <QObject>
#include <QString>
#include <optional>

namespace nimbrel {

class ChildProcessRunner;
class EngineDialogs;
class MessageEncryptor;
class MessageModel;
class PgpDriver;
class Prompts;
class SettingsStore;
struct AppState;

// What the nym wizard works with: the main window's message and the program's PGP parts.
struct NymAccountServices {
    AppState& state;
    MessageModel& message;
    SettingsStore& settings;
    Prompts& prompts;
    EngineDialogs& dialogs;
    ChildProcessRunner& runner;   // the server key's addition
    PgpDriver& pgp;               // its busy state and the key listing
    MessageEncryptor& encryptor;  // the reply block's layers and the request itself
};

// The rules of the nym wizard's steps, apart from its windows: the nym stored in step 1, the
// passphrase of step 4, and the account request composed in the main window in step 5.
class NymAccount : public QObject {
    Q_OBJECT
  public:
    explicit NymAccount(const NymAccountServices& services, QObject* parent = nullptr);

    // The wizard composes its request from an empty message, so that nothing of the user's own
    // message ends up in the reply block. A message already in the window is set aside, after
    // the user agreed; false when the user would rather keep it (the wizard does not start).
    bool SetAsideMessage();
    // The wizard was cancelled: the set-aside message comes back, unless the request has
    // already been composed (it is then the window's message until it has been sent).
    void WizardCancelled();
    // A message has been sent: when it was the composed request, the set-aside message comes
    // back.
    void MessageSent();

    // Step 1: keeps both names and stores them under "NYMSRV"; false (after telling the user)
    // when the nym is empty, in which case nothing is stored.
    bool StoreNym(const QString& nym, const QString& fullNym);
    // Step 4: the passphrase stays in memory only.
    void SetPassphrase(const QString& passphrase);

    // Step 5: adds the server's key, refreshes the key list, wraps the reply block, composes
    // the request and encrypts it to the server. True when the body holds the encrypted
    // request. False when it could not start (a PGP run is in progress) or stopped: a reply
    // block that was not built completely or a request that was not encrypted is never left
    // in the body, which then gets back the body and To: field it had before.
    bool ComposeAccountRequest();

    // Whether step 5 can start now: no PGP run of the program and no request in the making.
    bool ready() const;
    bool composing() const { return m_composing; }

    // The To: text of the request, which the server key's user ID must contain.
    static QString ServerRecipient();
    // The key file shipped in the program directory.
    QString ServerKeyFile() const;

  signals:
    // ready() or composing() changed.
    void stateChanged();
    // The server key's addition runs PGP outside the driver; the main window treats it as a
    // PGP run.
    void keyRingRunChanged(bool running);

  private:
    class ComposingScope;
    void addServerKey();
    void composeRequestLines();
    void putBackMessage();

    AppState& m_state;
    MessageModel& m_message;
    SettingsStore& m_settings;
    Prompts& m_prompts;
    EngineDialogs& m_dialogs;
    ChildProcessRunner& m_runner;
    PgpDriver& m_pgp;
    MessageEncryptor& m_encryptor;
    bool m_composing = false;
    std::optional<MessageSnapshot> m_setAside;
    bool m_requestComposed = false;
};

}  // namespace nimbrel
