/*
 * Splits an address row into mailboxes in one pass from left to right. The character at the
 * current position decides how the next piece is read; words, quoted names and angle addresses
 * collect as tokens until a comma or the end of the row. Only then is the group judged as a whole,
 * since a word is a name when an angle address follows it and an address when none does. The first
 * error stops the pass and empties the list, so a result never holds both mailboxes and an error.
 */
#include "core/mail/AddressList.h"

#include "core/text/ControlCharacters.h"

namespace nimbrel {

namespace {

enum class TokenKind { Word, Quoted, Angle };

// Both positions count in the row as typed, with quotes and brackets included, so that the
// original spelling can be cut out of it later.
struct Token {
    TokenKind kind;
    QString text;  // a word, a quoted name without its quotes, an address without its brackets
    qsizetype begin;
    qsizetype end;  // one past the token in the row
};

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Apart from the blanks, each character listed here needs its own branch in read(). One without a
// branch would reach readWord, which would take an empty word and not move on, and the loop would
// not end.
bool endsWord(QChar c) {
    return isBlank(c) || c == QLatin1Char('"') || c == QLatin1Char('(') || c == QLatin1Char('<') ||
           c == QLatin1Char('>') || c == QLatin1Char(',');
}

// Keeps a reference to the row, and its position and result as members: a reader serves for one
// pass and must not outlive the string.
class Reader {
  public:
    explicit Reader(const QString& row) : m_row(row) {}

    AddressList read() {
        // No part of the row may carry one into an envelope or a header line: the server
        // would cut the address there, or read the rest as another line.
        if (const qsizetype at = firstControlCharacter(m_row); at >= 0) {
            m_result.error = QLatin1String("it holds the control character ") +
                             characterCode(m_row.at(at)) +
                             QLatin1String(", which no address or name may hold");
            return m_result;
        }
        QList<Token> segment;
        while (m_error.isEmpty()) {
            skipBlanks();
            if (m_at >= m_row.size()) {
                break;
            }
            const QChar c = m_row.at(m_at);
            if (c == QLatin1Char(',')) {
                ++m_at;
                finishSegment(segment);
                segment.clear();
            } else if (c == QLatin1Char('(')) {
                m_result.bareOnly = false;
                // A comment leaves no token, so one may follow an angle address, where a word
                // would be an error.
                skipComment();
            } else if (c == QLatin1Char('"')) {
                m_result.bareOnly = false;
                readQuoted(segment);
            } else if (c == QLatin1Char('<')) {
                m_result.bareOnly = false;
                readAngle(segment);
            } else if (c == QLatin1Char('>')) {
                fail(QStringLiteral("a closing angle bracket has no opening one"));
            } else {
                readWord(segment);
            }
        }
        if (m_error.isEmpty()) {
            // The last group has no comma to close it. It can still fail, so the error is copied
            // only after this.
            finishSegment(segment);
        }
        m_result.error = m_error;
        if (!m_error.isEmpty()) {
            m_result.mailboxes.clear();
        }
        return m_result;
    }

  private:
    void skipBlanks() {
        while (m_at < m_row.size() && isBlank(m_row.at(m_at))) {
            ++m_at;
        }
    }

    void skipComment() {
        // The position is still on the opening parenthesis, so the first step makes this 1. "(a
        // (b) c)" runs through 1, 2, 1, 0 and ends behind the last parenthesis.
        int depth = 0;
        for (; m_at < m_row.size(); ++m_at) {
            const QChar c = m_row.at(m_at);
            if (c == QLatin1Char('\\')) {
                // Skips the escaped character, so "\)" closes nothing. After a backslash at the
                // end of the row the position lies past the end, until fail() sets it back.
                ++m_at;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                ++m_at;
                return;
            }
        }
        fail(QStringLiteral("a parenthesis is not closed"));
    }

    void readQuoted(QList<Token>& segment) {
        const qsizetype begin = m_at++;
        QString text;
        for (; m_at < m_row.size(); ++m_at) {
            const QChar c = m_row.at(m_at);
            if (c == QLatin1Char('\\') && m_at + 1 < m_row.size()) {
                // The backslash is dropped and the next character kept, even a quotation mark: "Al
                // \"Bo\" Lee" becomes Al "Bo" Lee.
                text += m_row.at(++m_at);
            } else if (c == QLatin1Char('"')) {
                ++m_at;
                segment.append({TokenKind::Quoted, text, begin, m_at});
                return;
            } else {
                text += c;
            }
        }
        fail(QStringLiteral("a quotation mark is not closed"));
    }

    void readAngle(QList<Token>& segment) {
        const qsizetype begin = m_at;
        const qsizetype close = m_row.indexOf(QLatin1Char('>'), begin + 1);
        if (close < 0) {
            fail(QStringLiteral("an angle bracket is not closed"));
            return;
        }
        const QString address = m_row.sliced(begin + 1, close - begin - 1).trimmed();
        if (address.isEmpty()) {
            fail(QStringLiteral("there is no address between the angle brackets"));
            return;
        }
        for (QChar c : address) {
            if (isBlank(c) || c == QLatin1Char('<') || c == QLatin1Char('"') ||
                c == QLatin1Char(',')) {
                fail(QLatin1String("the address <") + address +
                     QLatin1String("> holds a character that no address may hold"));
                return;
            }
        }
        m_at = close + 1;
        segment.append({TokenKind::Angle, address, begin, m_at});
    }

    void readWord(QList<Token>& segment) {
        const qsizetype begin = m_at;
        while (m_at < m_row.size() && !endsWord(m_row.at(m_at))) {
            ++m_at;
        }
        segment.append({TokenKind::Word, m_row.sliced(begin, m_at - begin), begin, m_at});
    }

    // The tokens between two commas: one mailbox with an angle address, or bare addresses.
    void finishSegment(const QList<Token>& segment) {
        // Nothing stood between two commas, or only a comment: no mailbox, and no error either.
        if (segment.isEmpty()) {
            return;
        }
        qsizetype angle = -1;
        for (qsizetype i = 0; i < segment.size(); ++i) {
            if (segment.at(i).kind == TokenKind::Angle) {
                if (angle >= 0) {
                    fail(
                        QStringLiteral("two addresses in angle brackets need a comma between "
                                       "them"));
                    return;
                }
                angle = i;
            }
        }
        if (angle < 0) {
            for (const Token& token : segment) {
                if (token.kind == TokenKind::Quoted) {
                    fail(QLatin1String("the name \"") + token.text +
                         QLatin1String("\" needs an address in angle brackets after it"));
                    return;
                }
                m_result.mailboxes.append({token.text, QString(), token.text});
            }
            return;
        }
        if (angle != segment.size() - 1) {
            fail(QLatin1String("text follows the address <") + segment.at(angle).text +
                 QLatin1Char('>'));
            return;
        }
        QStringList words;
        for (qsizetype i = 0; i < angle; ++i) {
            words.append(segment.at(i).text);
        }
        const qsizetype begin = segment.first().begin;
        m_result.mailboxes.append({segment.at(angle).text, words.join(QLatin1Char(' ')),
                                   m_row.sliced(begin, segment.last().end - begin)});
    }

    // Keeps the first reason only and moves to the end of the row, which ends the scanning. The
    // calling method still has to return by itself.
    void fail(const QString& why) {
        if (m_error.isEmpty()) {
            m_error = why;
        }
        m_at = m_row.size();
    }

    const QString& m_row;
    qsizetype m_at = 0;
    QString m_error;
    AddressList m_result;
};

}  // namespace

AddressList ParseAddressList(const QString& row) {
    return Reader(row).read();
}

}  // namespace nimbrel
