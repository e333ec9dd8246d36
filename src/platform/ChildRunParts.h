#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nimbrel {

// What the child process runners share: how a command line is taken apart, and what they keep
// of a run for the reports that follow it.

// The program and the arguments of a command line (split by splitCommandLine). Throws
// RuntimeFailure when there is no program, and when the program is ending: no child is started
// then.
struct CommandWords {
    QString program;
    QStringList arguments;
};
CommandWords commandWords(const QString& commandLine);

// The end of what a child printed: enough for the last messages of a run, however much it
// printed before them.
class OutputTail {
  public:
    void append(const QByteArray& bytes);
    // The last non-empty lines, without their line ends.
    QStringList lastLines() const;

  private:
    QByteArray m_bytes;
};

// The description of a failed start, in the words the error boxes use.
QString startFailureDescription(const QString& program, const QString& outputFile);

// The description of a run cut short because the program is ending.
QString programEndingDescription();

}  // namespace nimbrel
