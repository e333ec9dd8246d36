/*
 * Turns menu commands and encryptor calls into PGP runs, one at a time. A command passes through
 * exclusively(), which drops it while another is in progress, clears what the last one left and
 * then calls the run method. The menu commands read the message's check marks to choose between
 * file and body and to pick the option letters. runPgp() keeps its run's diagnostics in
 * m_diagnostics, where reportRunFailure() finds them, so a failure has to be reported before the
 * next run replaces them.
 */
#include "core/pgp/PgpDriver.h"

#include "core/pgp/PgpDiagnostics.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

const QString AllFilesFilter = QStringLiteral("All Files (*.*)|*.*");

bool checked(const MessageModel& message, const char* item) {
    return message.isChecked(QLatin1String(item));
}

}  // namespace

// Marks the driver busy for the lifetime of one command, whichever way the command ends.
class PgpDriver::BusyScope {
  public:
    explicit BusyScope(PgpDriver& driver) : m_driver(driver) {
        // The flag changes before the signal goes out, here and in the destructor, so a slot that
        // asks busy() gets the new state.
        m_driver.m_busy = true;
        emit m_driver.busyChanged(true);
    }
    ~BusyScope() {
        m_driver.m_busy = false;
        emit m_driver.busyChanged(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    PgpDriver& m_driver;
};

PgpDriver::PgpDriver(AppState& state, MessageModel& message, EngineDialogs& dialogs,
                     Prompts& prompts, Clipboard& clipboard, ChildProcessRunner& runner,
                     QObject* parent)
    : QObject(parent),
      m_state(state),
      m_message(message),
      m_dialogs(dialogs),
      m_prompts(prompts),
      m_clipboard(clipboard),
      m_runner(runner) {}

// Runs the command synchronously, so callers may capture their locals by reference. A refused
// command gives no sign of it except that its lambda was not called.
void PgpDriver::exclusively(const std::function<void()>& run) {
    // A second run would share the first one's temp files.
    if (m_busy) {
        return;
    }
    // Declared before sequence and so destroyed after it: the sequence ends while the driver still
    // counts as busy.
    BusyScope scope(*this);
    const RunSequence sequence(m_runner);
    // A command that fails before its first PGP run would otherwise report the previous command's
    // diagnostics.
    m_diagnostics.clear();
    // A verdict told of the message as it was; this command may change it. Whatever else the
    // status line shows since stays.
    if (!m_statusNote.isEmpty() && m_message.statusText() == m_statusNote) {
        m_message.setStatusText(QString());
    }
    m_statusNote.clear();
    run();
}

void PgpDriver::showStatusNotes(const QStringList& notes) {
    if (!notes.isEmpty()) {
        // The joined text is remembered exactly as shown, because exclusively() compares it with
        // the status line to tell whether the note is still there. Without notes both stay as they
        // are.
        m_statusNote = notes.join(QStringLiteral("  "));
        m_message.setStatusText(m_statusNote);
    }
}

ChildExit PgpDriver::runPgp(const QString& commandLine, int windowStyle) {
    ChildExit exit = m_runner.WaitForChild(commandLine, windowStyle);
    // Stored before the pause, and replaced by each run: after two runs in one command only the
    // second one's lines are left.
    m_diagnostics = pgpDiagnostics(exit.errorLines);
    if (m_state.Os2DelayFlag == QLatin1String("true")) {
        m_dialogs.showOs2Pause();
    }
    return exit;
}

void PgpDriver::reportRunFailure(const QString& description, const QString& routine,
                                 const QString& sentence) {
    reportFailure(m_prompts, description, routine, withDiagnostics(sentence, m_diagnostics));
}

std::optional<QString> PgpDriver::chooseFile(const QString& title, const QString& filter,
                                             bool forSaving) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.filterIndex = 1;
    request.fileName = m_state.DialogFileName;
    request.hideReadOnly = true;
    request.confirmOverwrite = true;
    std::optional<QString> chosen =
        forSaving ? m_prompts.saveFileName(request) : m_prompts.openFileName(request);
    // Cancelling keeps the remembered name. Since open and save dialogs share it, a decryption
    // that opens a.asc proposes a.asc again as the output name.
    if (chosen) {
        m_state.DialogFileName = *chosen;
    }
    return chosen;
}

bool PgpDriver::EncryptMessage(const QString& userIds, const QString& options) {
    // Stays false when another command is in progress, so the caller sees a refused call as a
    // message that was not encrypted.
    bool encrypted = false;
    exclusively([&] { encrypted = encryptMessageRun(userIds, options, false); });
    return encrypted;
}

bool PgpDriver::EncryptRemailerLayer(const QString& address, const QString& options) {
    bool encrypted = false;
    exclusively([&] { encrypted = encryptMessageRun(address, options, true); });
    return encrypted;
}

void PgpDriver::EncryptFile(const QString& userIds, const QString& options, const QString& file) {
    exclusively([&] { encryptFileRun(userIds, options, file); });
}

void PgpDriver::encryptCommand() {
    exclusively([this] {
        const bool conventional = checked(m_message, "PGPConvent");
        if (checked(m_message, "PGPFile")) {
            if (const auto file =
                    chooseFile(QStringLiteral("Open file to encrypt"), AllFilesFilter, false)) {
                encryptFileRun(m_message.toText(),
                               conventional ? QStringLiteral("-cat") : QStringLiteral("-eat"),
                               *file);
            }
            return;
        }
        // "For eyes only" wins over conventional encryption: with both checked the options are
        // "-eatmw".
        const QString options = checked(m_message, "PGPEyes") ? QStringLiteral("-eatmw")
                                : conventional                ? QStringLiteral("-catw")
                                                              : QStringLiteral("-eatw");
        // The run method is called directly, not EncryptMessage(): the driver is already busy
        // here, so a nested exclusively() would return without encrypting anything.
        encryptMessageRun(m_message.toText(), options);
    });
}

void PgpDriver::encryptAndSignCommand() {
    exclusively([this] {
        if (checked(m_message, "PGPFile")) {
            if (const auto file = chooseFile(QStringLiteral("Open file to encrypt and sign"),
                                             AllFilesFilter, false)) {
                encryptFileRun(m_message.toText(), QStringLiteral("-eats"), *file);
            }
            return;
        }
        const QString options = checked(m_message, "PGPEyes")      ? QStringLiteral("-eatmws")
                                : checked(m_message, "PGPConvent") ? QStringLiteral("-catws")
                                                                   : QStringLiteral("-eatws");
        encryptMessageRun(m_message.toText(), options);
    });
}

void PgpDriver::clearSignCommand() {
    exclusively([this] {
        if (!checked(m_message, "PGPFile")) {
            clearSignMessage();
        } else if (const auto file =
                       chooseFile(QStringLiteral("Open file to sign"), AllFilesFilter, false)) {
            clearSignFile(*file);
        }
    });
}

void PgpDriver::decryptCommand() {
    exclusively([this] {
        if (!checked(m_message, "PGPFile")) {
            decryptMessage();
            return;
        }
        const auto input =
            chooseFile(QStringLiteral("Open file to decrypt"),
                       QStringLiteral("PGP .asc Files (*.asc)|*.asc|") + AllFilesFilter, false);
        if (!input) {
            return;
        }
        // Both names are settled before decryptFile() starts, so cancelling this second dialog
        // leaves nothing decrypted, though the input's name stays remembered for the next dialog.
        if (const auto output =
                chooseFile(QStringLiteral("Save decrypted file as:"), AllFilesFilter, true)) {
            decryptFile(*input, *output);
        }
    });
}

void PgpDriver::addKeyFromMessage() {
    exclusively([this] { addKeyRun(); });
}

void PgpDriver::deleteKey() {
    exclusively([this] { deleteKeyRun(); });
}

void PgpDriver::insertKey() {
    exclusively([this] { insertKeyRun(); });
}

}  // namespace nimbrel
