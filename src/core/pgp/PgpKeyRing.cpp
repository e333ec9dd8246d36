/*
 * Runs PGP's key-ring commands (add, remove, extract) and rebuilds PUBKEYS.OUT, the list that
 * encryption searches for a user ID. Adding and removing rebuild the list afterwards even when PGP
 * exits with a failure. The public entry points here go through exclusively, while the methods
 * ending in Run do the work. Failures end in a report by reportKeyFailure, except in AddKeyBlock,
 * which returns the problem as text. m_diagnostics is shared by these steps and a listing can
 * replace it, so it has to be used before the list is refreshed.
 */
#include "core/pgp/PgpDriver.h"

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpDiagnostics.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QFile>
#include <QScopeGuard>

namespace nimbrel {

namespace {

// Windows PGP shows its listing in a window of its own; the user copies it into the file.
const QString KeyListNotice = QStringLiteral(
    "In order for Nimbrel to work correctly, you will need to manually copy the keys shown in "
    "the next dialog box, and paste them in the PUBKEYS.OUT file, replacing the contents of the "
    "old file.");
const QString FirstRunKeyListNotice = QStringLiteral(
    "Nimbrel keeps the list of your public keys in the file PUBKEYS.OUT in its own directory.  "
    "Please create that file with a text editor, and paste into it the keys shown in the next "
    "dialog box.");

// The key chooser for a key-ring command; false when the user cancelled.
bool chooseKey(AppState& state, EngineDialogs& dialogs, const QString& firstLine,
               const QString& secondLine) {
    // The chooser answers through state: SelectedKeyIds holds the chosen user ID, or the word
    // "null" after a cancel. Callers read the ID from there.
    dialogs.showKeyChooserCaptioned(firstLine, secondLine);
    return state.SelectedKeyIds != QLatin1String("null");
}

}  // namespace

// The key commands have no report of their own for the user to read, yet a failure must not
// pass unnoticed.
void PgpDriver::reportKeyFailure(const QString& description) {
    reportRunFailure(description, QStringLiteral("key"),
                     QStringLiteral("Could not complete this operation."));
}

void PgpDriver::RefreshKeyList() {
    exclusively([this] { refreshKeyListReported(false); });
}

void PgpDriver::RefreshKeyListFirstRun() {
    exclusively([this] { refreshKeyListReported(true); });
}

// refreshKeyListRun lets its failures out so that addKeyRun, deleteKeyRun and AddKeyBlock can
// handle them in their own way; this wrapper serves the two entry points that have no handler of
// their own.
void PgpDriver::refreshKeyListReported(bool firstRun) {
    try {
        refreshKeyListRun(firstRun);
    } catch (const RuntimeFailure& failure) {
        reportKeyFailure(failure.description());
    }
}

void PgpDriver::noteFailedRun(const QString& sentence, const ChildExit& exit) {
    // The sentence must come without its full stop, since the reason and the stop are added here:
    // "PGP could not add the keys" with exit code 2 becomes "PGP could not add the keys (exit
    // status 2)."
    QStringList note{sentence + (exit.crashed
                                     ? QStringLiteral(" (PGP was ended by a signal).")
                                     : QStringLiteral(" (exit status %1).").arg(exit.exitCode))};
    for (const QString& diagnostic : std::as_const(m_diagnostics)) {
        note.append(QStringLiteral("PGP: ") + diagnostic);
    }
    showStatusNotes(note);
}

void PgpDriver::addKeyRun() {
    try {
        const ChildExit added = addKeysRun(m_message.bodyText() + CRLF);
        if (!added.succeeded()) {
            // Must come before the refresh, which may overwrite the diagnostics this note quotes.
            noteFailedRun(QStringLiteral("PGP could not add the keys"), added);
        }
        // PGP may have added some of them.
        refreshKeyListRun(false);
    } catch (const RuntimeFailure& failure) {
        reportKeyFailure(failure.description());
    }
}

// Returns an empty string when the keys were added and the list was refreshed, otherwise the text
// to show. The first value of problem survives only when exclusively does not run the command.
QString PgpDriver::AddKeyBlock(const QString& keyBlock) {
    QString problem = QStringLiteral("Another PGP command is running.");
    exclusively([&] {
        try {
            if (!addKeysRun(keyBlock).succeeded()) {
                // Composed before the refresh for the sake of m_diagnostics. A failure of that
                // refresh is dropped, so the caller learns about the keys and not about the list.
                problem =
                    withDiagnostics(QStringLiteral("PGP could not add the keys."), m_diagnostics);
                // PGP may have added some of them; the list shows the ring as it is now, as
                // far as it can.
                try {
                    refreshKeyListRun(false);
                } catch (const RuntimeFailure&) {
                }
                return;
            }
            refreshKeyListRun(false);
            problem.clear();
        } catch (const RuntimeFailure& failure) {
            // Also reached when the keys went in but the listing failed: the description "PGP key
            // listing" then begins the answer as "PGP key listing error."
            problem =
                withDiagnostics(failure.description() + QStringLiteral(" error."), m_diagnostics);
        }
    });
    return problem;
}

ChildExit PgpDriver::addKeysRun(const QString& keyText) {
    const PgpTempFiles files(m_state);
    // Covers the ways out by exception, when writing the file or starting PGP fails. After a
    // normal run the file is already gone and the guard finds nothing to do.
    const auto wipe = qScopeGuard([&files] { wipeIfPresent(files.out()); });
    writePrivateTextFile(files.out(), {keyText});
    ChildExit exit =
        runPgp(pgpProgram(m_state) + QStringLiteral(" -ka ") + argumentWord(files.out()),
               m_state.PgpWindowStyle);
    // Throws when the file is missing or stays, so a caller may see a failure although PGP itself
    // succeeded.
    removeFile(files.out());
    return exit;
}

void PgpDriver::deleteKeyRun() {
    try {
        if (!chooseKey(m_state, m_dialogs, QStringLiteral("Select which user's key to delete"),
                       QStringLiteral("from your public ring."))) {
            return;
        }
        // Quoted as a single argument, because a user ID holds blanks and angle brackets.
        const ChildExit removed = runPgp(
            pgpProgram(m_state) + QStringLiteral(" -kr ") + quotedArgument(m_state.SelectedKeyIds),
            MinimisedWindowStyle);
        if (!removed.succeeded()) {
            noteFailedRun(QStringLiteral("PGP could not remove the key"), removed);
        }
        refreshKeyListRun(false);
    } catch (const RuntimeFailure& failure) {
        reportKeyFailure(failure.description());
    }
}

void PgpDriver::insertKeyRun() {
    const PgpTempFiles files(m_state);
    try {
        if (!chooseKey(m_state, m_dialogs,
                       QStringLiteral("Select which user's public key to insert"),
                       QStringLiteral("at the cursor in your message."))) {
            return;
        }
        removeLeftover(files.asc(), false);
        // The exit status is not used. Since an old T.asc was removed above, a run that extracted
        // nothing makes readTextLines throw.
        runPgp(pgpProgram(m_state) + QStringLiteral(" -kxa ") +
                   quotedArgument(m_state.SelectedKeyIds) + QLatin1Char(' ') +
                   argumentWord(files.asc()),
               MinimisedWindowStyle);
        m_clipboard.setText(withLineBreaks(readTextLines(files.asc())));
        // The key block stays on the clipboard for pasting elsewhere.
        m_message.insertAtCaret(m_clipboard.text());
        // Reached only on success. A T.asc left by a failure holds a public key, not plaintext,
        // and the next run removes it.
        removeFile(files.asc());
    } catch (const RuntimeFailure& failure) {
        reportKeyFailure(failure.description());
    }
}

// The listing is made in one of three ways: by hand from the window of Windows PGP, by the
// redirection of a command interpreter, or caught from PGP directly. Only the last checks the exit
// status and throws when PGP itself reports failure.
void PgpDriver::refreshKeyListRun(bool firstRun) {
    if (!usesDosPgp(m_state)) {
        m_prompts.messageBox(firstRun ? FirstRunKeyListNotice : KeyListNotice, programTitle(),
                             PromptIcon::Exclamation, PromptButtons::Ok);
        m_runner.WaitForChild(QStringLiteral("vpgpqw.exe -kv"), NormalWindowStyle);
        return;
    }
    const QString keyList = keyListFilePath(m_state.ProgramDirectory);
    const QString commandInterpreter = qEnvironmentVariable("COMSPEC");
    if (!commandInterpreter.isEmpty()) {
        // The ">" is carried out by the interpreter, not by PGP, so this command cannot be started
        // without it.
        m_runner.WaitForChild(argumentWord(commandInterpreter) + QStringLiteral(" /C PGP -KV >") +
                                  argumentWord(keyList),
                              MinimisedWindowStyle);
        return;
    }
    // Without a command interpreter the listing is caught here. It goes into a new file that
    // replaces the old list only when PGP succeeded, so a failed run keeps the keys known.
    const QString fresh = keyList + QStringLiteral(".new");
    const ChildExit exit = m_runner.WaitForChild(pgpProgram(m_state) + QStringLiteral(" -kv"),
                                                 MinimisedWindowStyle, fresh);
    // Stored before the status is checked, so that AddKeyBlock can still quote them after the
    // throw below.
    m_diagnostics = pgpDiagnostics(exit.errorLines);
    if (!exit.succeeded()) {
        QFile::remove(fresh);
        throw RuntimeFailure(QStringLiteral("PGP key listing"));
    }
    // QFile::rename does not replace an existing file, so the old list has to go first. A missing
    // old list is no error here.
    QFile::remove(keyList);
    if (!QFile::rename(fresh, keyList)) {
        QFile::remove(fresh);
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
}

}  // namespace nimbrel
