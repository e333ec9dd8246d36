/*
 * Turns the text a mail server sends into whole replies and judges them. feed() gathers pieces in
 * m_partial until a line is complete, then lines in m_building until one ends the reply, which
 * moves to m_done for takeReply(). The finished reply's code can then be checked against the
 * dialogue's state, and an EHLO reply searched for what the server offers.
 */
#include "core/mail/SmtpReplies.h"

#include <initializer_list>

namespace nimbrel {

bool replyAccepted(SmtpState state, QStringView code) {
    const auto oneOf = [&code](std::initializer_list<const char*> codes) {
        for (const char* accepted : codes) {
            if (code == QLatin1String(accepted)) {
                return true;
            }
        }
        return false;
    };
    switch (state) {
        case SmtpState::Greeting:
        case SmtpState::StartTls:
            return oneOf({"220"});
        case SmtpState::Helo:
        case SmtpState::MailFrom:
        case SmtpState::MessageEnd:
            return oneOf({"250"});
        case SmtpState::RcptTo:
            return oneOf({"250", "251"});
        case SmtpState::Data:
            return oneOf({"354"});
        // 334 asks for the next step of the login and 235 ends it, so acceptance here does not yet
        // mean being logged in.
        case SmtpState::Auth:
            return oneOf({"235", "334"});
        case SmtpState::None:
            break;
    }
    return true;
}

ServerCapabilities ParseEhloReply(const SmtpReply& reply) {
    ServerCapabilities caps;
    // The first line names the server; the offers follow.
    for (qsizetype i = 1; i < reply.lines.size(); ++i) {
        // "250-AUTH PLAIN LOGIN" loses its four leading characters and gives AUTH, PLAIN, LOGIN;
        // the words after AUTH become mechanisms, and a second AUTH line adds to them.
        const QStringList words =
            reply.lines.at(i).mid(4).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        if (words.first() == QLatin1String("8BITMIME")) {
            caps.eightBitMime = true;
        } else if (words.first() == QLatin1String("STARTTLS")) {
            caps.startTls = true;
        } else if (words.first() == QLatin1String("AUTH")) {
            caps.authMechanisms += words.mid(1);
        }
    }
    return caps;
}

namespace {

// "250-..." continues a reply; anything else ends one, a malformed line too, so that a server
// speaking nonsense gets an answer judged rather than an endless wait.
bool continuesReply(const QString& line) {
    return line.size() >= 4 && line.at(3) == QLatin1Char('-');
}

}  // namespace

SmtpReplyReader::Step SmtpReplyReader::feed(QStringView piece, bool lineComplete) {
    // Once a limit is passed, every further piece is refused until reset().
    if (m_tooLong) {
        return Step::TooLong;
    }
    // Tested before appending, so m_partial never outgrows the limit; a trailing CR still counts
    // here.
    if (m_partial.size() + piece.size() > LineLimit) {
        m_tooLong = true;
        m_partial.clear();
        return Step::TooLong;
    }
    m_partial += piece;
    if (!lineComplete) {
        return Step::Partial;
    }
    m_line = std::exchange(m_partial, QString());
    if (m_line.endsWith(QLatin1Char('\r'))) {
        m_line.chop(1);
    }
    m_building.lines.append(m_line);
    if (continuesReply(m_line)) {
        // A 1000th line that ends the reply is accepted; one that announces more is not.
        if (m_building.lines.size() >= ReplyLineLimit) {
            m_tooLong = true;
            m_building = {};
            return Step::TooLong;
        }
        return Step::Line;
    }
    m_done = std::exchange(m_building, SmtpReply());
    return Step::Reply;
}

SmtpReply SmtpReplyReader::takeReply() {
    return std::exchange(m_done, SmtpReply());
}

void SmtpReplyReader::reset() {
    *this = SmtpReplyReader();
}

}  // namespace nimbrel
