#pragma once

#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTemporaryDir>

namespace nimbrel {

// Starts the real child processes and remembers each command line it was given.
class RecordingRunner : public ChildProcessRunner {
  public:
    ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                           const QString& outputFile = QString()) override;
    QStringList commandLines;
    QList<int> windowStyles;

  private:
    SystemChildProcessRunner m_system;
};

// A PGP folder in a temporary folder with the stand-in PGP program installed under the names
// the driver starts, a program directory with a key list, and a driver over scripted dialogs.
struct PgpFixture {
    PgpFixture();
    ~PgpFixture();

    QTemporaryDir dir;
    QString pgpFolder;
    QString programFolder;
    QString log;
    AppState state;
    PlainMessage message;
    ScriptedEngineDialogs dialogs{state};
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    RecordingRunner runner;
    PgpDriver driver{state, message, dialogs, prompts, clipboard, runner};

    // The stand-in's runs, in order: its name as started, then its arguments.
    QList<QStringList> runs() const;
    // Writes a file (UTF-8) and returns its path.
    QString writeFile(const QString& path, const QByteArray& content) const;
    QByteArray readFile(const QString& path) const;
    // The key list of the program folder.
    QString keyList() const;
    // True when neither T.out nor T is there (nor anything else but known names).
    bool noPlaintextLeft() const;
    // The text the stand-in's armour carries, decoded.
    static QByteArray dearmoured(const QString& armouredBody);
};

// The listing the stand-in prints for "-kv" and that the fixture puts into PUBKEYS.OUT.
QByteArray standInListing();

}  // namespace nimbrel
