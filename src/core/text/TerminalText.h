#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <utility>

namespace nimbrel {

// The text that a plain terminal shows for what a program writes on it, as lines: a carriage
// return goes back to the start of the line (a progress count overwrites itself), a backspace
// one column back, a tab to the next multiple of eight, "erase in line" clears; other escape
// sequences and control characters are dropped, so that nothing a program writes can make the
// text lie about what came before it.
class TerminalText {
  public:
    // The bytes as they came (UTF-8; a character split between two calls is joined).
    void append(const QByteArray& bytes);
    // The lines ended since the last call, without line ends.
    QStringList takeFinishedLines();
    // The line being written: a question waiting for its answer, or text not yet ended.
    const QString& currentLine() const { return m_line; }

  private:
    enum class Escape { None, Start, Charset, Csi, Osc, OscEscape };

    void put(QChar c);
    void write(QChar c);
    void endLine();
    void escapeCharacter(QChar c);
    void eraseInLine();

    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QStringList m_finished;
    QString m_line;
    qsizetype m_column = 0;
    Escape m_escape = Escape::None;
    QString m_parameters;  // of the control sequence being read
};

}  // namespace nimbrel
