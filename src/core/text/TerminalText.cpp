/*
 * Plays a program's output onto one editable line and hands over each line once it has ended.
 * Decoded characters go one at a time through a small state machine: outside an escape sequence
 * they move the column or are written at it, inside one they are swallowed until the sequence
 * ends. The decoder, the column and the escape state outlive a call, so a sequence may be split
 * between two calls of append(). The column never passes the end of the line, which lets a write
 * either overwrite or append.
 */
#include "core/text/TerminalText.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Longer lines are broken, so that a program printing without end cannot grow one line
// without limit.
constexpr qsizetype LongestLine = 4096;
constexpr qsizetype TabWidth = 8;

constexpr char16_t EscapeCode = 0x1b;
constexpr char16_t BellCode = 0x07;

}  // namespace

void TerminalText::append(const QByteArray& bytes) {
    const QString text = m_decoder.decode(bytes);
    for (const QChar c : text) {
        put(c);
    }
}

QStringList TerminalText::takeFinishedLines() {
    return std::exchange(m_finished, QStringList());
}

void TerminalText::put(QChar c) {
    if (m_escape != Escape::None) {
        escapeCharacter(c);
        return;
    }
    switch (c.unicode()) {
        case EscapeCode:
            m_escape = Escape::Start;
            return;
        case u'\n':
            endLine();
            return;
        case u'\r':
            // Only the column moves; the old text stays until it is overwritten, so "100%", a
            // carriage return and "5" show "500%".
            m_column = 0;
            return;
        case u'\b':
            m_column = std::max<qsizetype>(0, m_column - 1);
            return;
        case u'\t':
            // Writes at least one blank, so a tab at column 8 goes on to 16, and one at column 3
            // writes five blanks. Existing text in between is overwritten.
            do {
                write(QLatin1Char(' '));
            } while (m_column % TabWidth != 0);
            return;
        default:
            break;
    }
    if (c.category() == QChar::Other_Control) {
        return;
    }
    write(c);
}

void TerminalText::write(QChar c) {
    // Checked before writing: a line of exactly 4096 characters stays open until one more arrives,
    // which then starts the next line.
    if (m_column >= LongestLine) {
        endLine();
    }
    if (m_column < m_line.size()) {
        m_line[m_column] = c;
    } else {
        m_line.append(c);
    }
    ++m_column;
}

void TerminalText::endLine() {
    m_finished.append(std::exchange(m_line, QString()));
    m_column = 0;
}

void TerminalText::escapeCharacter(QChar c) {
    const char16_t u = c.unicode();
    switch (m_escape) {
        case Escape::Start:
            m_parameters.clear();
            // Any other character after the escape code is dropped with it, as a two-character
            // sequence.
            m_escape = u == u'['                  ? Escape::Csi
                       : u == u']'                ? Escape::Osc
                       : (u == u'(' || u == u')') ? Escape::Charset
                                                  : Escape::None;
            return;
        case Escape::Charset:
            m_escape = Escape::None;
            return;
        case Escape::Csi:
            // A character from '@' to '~' ends the sequence; only 'K' has an effect. Parameters
            // past 32 characters are dropped, yet the sequence is still read to its end.
            if (u >= 0x40 && u <= 0x7e) {
                if (u == u'K') {
                    eraseInLine();
                }
                m_escape = Escape::None;
            } else if (u >= 0x20 && u < 0x40 && m_parameters.size() < 32) {
                m_parameters.append(c);
            } else if (u < 0x20 || u > 0x7e) {
                m_escape = Escape::None;  // not a control sequence after all
            }
            return;
        case Escape::Osc:
            if (u == BellCode) {
                m_escape = Escape::None;
            } else if (u == EscapeCode) {
                m_escape = Escape::OscEscape;
            }
            return;
        case Escape::OscEscape:
            m_escape = u == u'\\' ? Escape::None : Escape::Osc;
            return;
        case Escape::None:
            return;
    }
}

void TerminalText::eraseInLine() {
    if (m_parameters == QLatin1String("2")) {
        m_line.fill(QLatin1Char(' '));
    } else if (m_parameters == QLatin1String("1")) {
        // The limit takes in the column itself, but stops at the line's end when the column stands
        // just behind the last character.
        for (qsizetype i = 0; i < std::min(m_column + 1, m_line.size()); ++i) {
            m_line[i] = QLatin1Char(' ');
        }
    } else if (m_parameters.isEmpty() || m_parameters == QLatin1String("0")) {
        m_line.truncate(m_column);
    }
}

}  // namespace nimbrel
