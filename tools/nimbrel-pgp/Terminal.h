#pragma once

#include <QString>

namespace nimbrel {

// The conversation with the person at the terminal, when there is one.
//
// Questions are asked only when standard input and standard error are terminals and batch
// mode is off; otherwise the caller takes the answer that lets a headless run go on.
class Terminal {
  public:
    explicit Terminal(bool batchMode);

    bool interactive() const { return m_interactive; }

    // Asks a yes/no question on the terminal; only "y" or "yes" counts as yes.
    bool confirm(const QString& question) const;

    // A progress message: standard error.
    static void note(const QString& text);
    // Why the run failed, or a warning: standard error, each line in the form the program
    // shows in its reports.
    static void diagnose(const QString& text);
    // Results meant for the reader or a redirection: standard output.
    static void say(const QString& text);
    // Bytes shown as they are (a decrypted text), on standard output.
    static void show(const QByteArray& bytes);

  private:
    bool m_interactive;
};

// True when NIMBREL_PGP_BATCH is set to a value other than "" or "0".
bool batchRequestedByEnvironment();

}  // namespace nimbrel
