#pragma once

#include "core/pgp/MessageEncryptor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace nimbrel {

class ChildProcessRunner;
struct ChildExit;
class Clipboard;
class EngineDialogs;
class MessageModel;
class Prompts;
struct AppState;

// Every encryption, signature, decryption and key-ring change, done by running the external
// PGP program on temp files and reading its output back into the message body.
//
// One run at a time: while PGP runs, the window keeps handling events, and a PGP command chosen
// meanwhile returns at once without effect; busyChanged() lets the main window disable the PGP
// and chain-building commands for that time.
class PgpDriver : public QObject, public MessageEncryptor {
    Q_OBJECT
  public:
    PgpDriver(AppState& state, MessageModel& message, EngineDialogs& dialogs, Prompts& prompts,
              Clipboard& clipboard, ChildProcessRunner& runner, QObject* parent = nullptr);

    bool busy() const { return m_busy; }

    // The menu commands; the four action commands work on a file when "File as input" is
    // checked, else on the message.
    void encryptCommand();         // PGPEncrypt
    void encryptAndSignCommand();  // PGPEnSign
    void clearSignCommand();       // PGPSign
    void decryptCommand();         // PGPDecrypt
    void addKeyFromMessage();      // PGPAddKey
    void deleteKey();              // PGPDeleteKey
    void insertKey();              // PGPInsertKey
    void RefreshKeyList();         // PGPAdd
    // The first run's key listing: for Windows PGP the user is told to make PUBKEYS.OUT.
    void RefreshKeyListFirstRun();
    // Adds the keys of an armoured key block to the ring as "Add key from message" does, then
    // refreshes the key list. "" on success; else why not, with what PGP said.
    QString AddKeyBlock(const QString& keyBlock);

    // Encrypts the whole body to userIds with PGP's option letters; the body becomes the
    // armoured text.
    bool EncryptMessage(const QString& userIds, const QString& options) override;
    bool EncryptRemailerLayer(const QString& address, const QString& options) override;
    // Encrypts a file; PGP writes the result next to it and the body is not touched.
    void EncryptFile(const QString& userIds, const QString& options, const QString& file);

  signals:
    void busyChanged(bool busy);

  private:
    class BusyScope;
    // Runs one command unless another is in progress.
    void exclusively(const std::function<void()>& run);

    // Starts PGP, waits for it, then the OS/2 pause when that option is on. Keeps the run's
    // diagnostics for a report of the command's failure.
    ChildExit runPgp(const QString& commandLine, int windowStyle);
    // A failure report of the command, with what PGP said about it.
    void reportRunFailure(const QString& description, const QString& routine,
                          const QString& sentence);
    // A file dialog of the commands, proposing the last chosen name and remembering the new
    // one; nullopt when cancelled.
    std::optional<QString> chooseFile(const QString& title, const QString& filter, bool forSaving);

    bool encryptMessageRun(const QString& userIds, const QString& options,
                           bool remailerLayer = false);
    void encryptFileRun(const QString& userIds, const QString& options, const QString& file);
    void clearSignMessage();
    void clearSignFile(const QString& file);
    void decryptMessage();
    void decryptFile(const QString& input, const QString& output);
    // The signature verdict of the last run: a good signature (with its cautions) among the
    // notes, a bad or unverifiable one in a warning box. False when the signature is not good.
    bool showSignatureVerdict(QStringList& notes);
    // A text PGP handed over for the reader's eyes only: shown in its window, then overwritten.
    void showEyesOnly(QByteArray& plaintext, QStringList& notes);
    // What a run found out about the message, on the status line until the next command.
    void showStatusNotes(const QStringList& notes);
    void addKeyRun();
    // Adds the keys of a text with "-ka"; the run's exit. Throws RuntimeFailure.
    ChildExit addKeysRun(const QString& keyText);
    void deleteKeyRun();
    void insertKeyRun();
    void refreshKeyListRun(bool firstRun);
    void refreshKeyListReported(bool firstRun);
    void reportKeyFailure(const QString& description);
    // A key-ring run that failed, on the status line: the sentence, how PGP ended and what it
    // said.
    void noteFailedRun(const QString& sentence, const ChildExit& exit);

    AppState& m_state;
    MessageModel& m_message;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    Clipboard& m_clipboard;
    ChildProcessRunner& m_runner;
    bool m_busy = false;
    QStringList m_diagnostics;  // of the command's last PGP run
    QString m_statusNote;       // what the last command put on the status line
};

}  // namespace nimbrel
