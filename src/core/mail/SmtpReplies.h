#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace nimbrel {

// The reply the SMTP dialogue expects now. Kept between dialogues; None before the first.
enum class SmtpState {
    None = 0,
    Helo = 1,
    MailFrom = 2,
    RcptTo = 3,
    Data = 4,
    MessageEnd = 5,
    Greeting = 6,
    StartTls = 7,
    Auth = 8,
};

// Whether a reply's code is an accepted answer in that state. In a state that expects nothing
// every reply is accepted.
bool replyAccepted(SmtpState state, QStringView code);

// One whole server reply: every line of it, the code taken from its last line.
struct SmtpReply {
    QStringList lines;
    QString code() const { return lines.isEmpty() ? QString() : lines.last().left(3); }
    QString lastLine() const { return lines.isEmpty() ? QString() : lines.last(); }
};

// What a server offers in its reply to EHLO (the words after the code on each line).
struct ServerCapabilities {
    bool eightBitMime = false;
    bool startTls = false;
    QStringList authMechanisms;  // upper case
};
ServerCapabilities ParseEhloReply(const SmtpReply& reply);

// Puts the server's lines together from the pieces the socket hands over, however a line or a
// multi-line reply ("250-first", "250 last") is split across reads. A line longer than
// LineLimit characters, or a reply of more than ReplyLineLimit lines, is refused: a server
// that sends one is broken or hostile, and nothing it sends afterwards is read.
class SmtpReplyReader {
  public:
    static constexpr qsizetype LineLimit = qsizetype{64} * 1024;
    static constexpr qsizetype ReplyLineLimit = 1000;

    enum class Step { Partial, Line, Reply, TooLong };

    // Takes one piece; lineComplete tells that it ends a line.
    Step feed(QStringView piece, bool lineComplete);
    // The line the last feed completed (without its CR).
    const QString& line() const { return m_line; }
    // The reply the last feed completed.
    SmtpReply takeReply();
    void reset();

  private:
    QString m_partial;
    QString m_line;
    SmtpReply m_building;
    SmtpReply m_done;
    bool m_tooLong = false;
};

}  // namespace nimbrel
