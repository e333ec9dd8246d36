/*
 * Builds the checked data for sending a message over SMTP and picks the form its body travels in.
 * PrepareOutgoingMail reads the sender from the state and the header rows and body from the
 * message, and returns either the filled OutgoingMail or the first problem it meets.
 * ChooseBodyEncoding then judges that result by the flags CrlfText left on the body and by the
 * header texts, and WireText produces the bytes for the chosen encoding. No state is changed and
 * nothing is sent here.
 */
#include "core/mail/OutgoingMail.h"

#include "core/mail/HeaderFields.h"
#include "core/mail/MimeText.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/ControlCharacters.h"
#include "core/text/TextHelpers.h"

#include <algorithm>
#include <optional>

namespace nimbrel {

namespace {

// Begins with two blanks because it is appended straight after another sentence.
const QString NotSent = QStringLiteral("  Mail not sent.");

// A line break in a header value would end the line there and let the rest of the text be
// read as further header lines or SMTP commands; a NUL or another control character cuts an
// address short at one server and not at the next, or hides text from the reader.
std::optional<MailProblem> controlCharacterProblem(const QString& where, const QString& text) {
    const qsizetype at = firstControlCharacter(text);
    if (at < 0) {
        return std::nullopt;
    }
    const QChar c = text.at(at);
    // The two line-end characters are named in words; any other control character is shown by its
    // code.
    const QString what = c == QLatin1Char('\r') || c == QLatin1Char('\n')
                             ? QStringLiteral("a line break")
                             : QLatin1String("the control character ") + characterCode(c);
    return MailProblem{QLatin1String("The ") + where + QLatin1String(" holds ") + what +
                           QLatin1String(", which no mail header or command may contain.  "
                                         "Remove it and send again.") +
                           NotSent,
                       QStringLiteral("Mail not sent")};
}

// The address is put between "<" and ">" in the SMTP command, so a bracket or blank inside it
// would end or split it there.
bool isPlainAddress(const QString& address) {
    for (QChar c : address) {
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::variant<OutgoingMail, MailProblem> PrepareOutgoingMail(const AppState& state,
                                                            const MessageModel& message) {
    OutgoingMail mail;
    mail.sender = state.EmailAddress;
    mail.header.emailAddress = state.EmailAddress;
    mail.header.realName = state.RealName;
    mail.header.subject = FindHeaderField(message, HeaderKind::Subject);
    // This runs before the plain-address test because a line break is white space too: the user is
    // told of the line break, not of "blanks", and the next message never quotes an address with a
    // control character in it.
    if (auto problem =
            controlCharacterProblem(QStringLiteral("e-mail address in the Options"), mail.sender)) {
        return *problem;
    }
    if (!isPlainAddress(mail.sender)) {
        return MailProblem{QLatin1String("The e-mail address in the Options, \"") + mail.sender +
                               QLatin1String("\", is not a plain address: it may not hold "
                                             "blanks or angle brackets.") +
                               NotSent,
                           QStringLiteral("Address error")};
    }
    if (auto problem = controlCharacterProblem(QStringLiteral("real name in the Options"),
                                               mail.header.realName)) {
        return *problem;
    }
    if (auto problem =
            controlCharacterProblem(QStringLiteral("Subject: row"), mail.header.subject)) {
        return *problem;
    }

    struct Row {
        HeaderKind kind;
        const char* name;
    };
    // The order of the rows sets the order of the recipients and which row's problem is reported
    // first.
    for (const Row row :
         {Row{HeaderKind::To, "To:"}, Row{HeaderKind::Cc, "Cc:"}, Row{HeaderKind::Bcc, "Bcc:"}}) {
        const QString text = FindHeaderField(message, row.kind);
        const QString rowName = QLatin1String(row.name) + QLatin1String(" row");
        if (auto problem = controlCharacterProblem(rowName, text)) {
            return *problem;
        }
        AddressList list = ParseAddressList(text);
        if (!list.error.isEmpty()) {
            return MailProblem{QLatin1String("The ") + rowName +
                                   QLatin1String(" is not a list of e-mail addresses: ") +
                                   list.error + QLatin1Char('.') + NotSent,
                               QStringLiteral("Address error")};
        }
        for (const Mailbox& mailbox : list.mailboxes) {
            if (!mail.recipients.contains(mailbox.address, Qt::CaseInsensitive)) {
                mail.recipients.append(mailbox.address);
            }
        }
        // Bcc has no branch: its addresses join the recipients, but neither its text nor its list
        // enters the header fields, which keeps them from the other receivers.
        if (row.kind == HeaderKind::To) {
            mail.header.to = {text, std::move(list)};
        } else if (row.kind == HeaderKind::Cc) {
            mail.header.cc = {text, std::move(list)};
        }
    }
    // Tested after all three rows, so a message with addresses in the Bcc row alone can go out.
    if (mail.recipients.isEmpty()) {
        return MailProblem{QLatin1String("There is no one to send the message to: the To:, Cc: "
                                         "and Bcc: rows hold no e-mail address.") +
                               NotSent,
                           QStringLiteral("Address error")};
    }

    // True as soon as the first word of one List1 entry equals one recipient, whichever row that
    // recipient came from.
    mail.header.toRemailer =
        std::any_of(state.List1.cbegin(), state.List1.cend(), [&mail](const QString& entry) {
            return mail.recipients.contains(FirstWord(entry), Qt::CaseInsensitive);
        });
    mail.body = CrlfText(message.bodyText());
    return mail;
}

BodyEncoding ChooseBodyEncoding(const OutgoingMail& mail, bool serverTakes8Bit) {
    // An overlong line forces quoted-printable even when the server takes 8-bit data, since only
    // that encoding breaks lines: a line of 1200 octets is over the limit of 998.
    if (mail.body.overlongLine || (mail.body.highBytes && !serverTakes8Bit)) {
        return BodyEncoding::QuotedPrintable;
    }
    if (mail.body.highBytes) {
        return BodyEncoding::EightBit;
    }
    // From here on the body is ASCII with lines within the limit, so the header texts decide: a
    // subject with an umlaut gives SevenBit, an all-ASCII header gives Plain.
    const HeaderBlockFields& h = mail.header;
    const bool headerAscii =
        isAscii(h.subject) && isAscii(h.realName) && isAscii(h.to.text) && isAscii(h.cc.text);
    return headerAscii ? BodyEncoding::Plain : BodyEncoding::SevenBit;
}

QByteArray WireText(const OutgoingMail& mail, BodyEncoding encoding) {
    if (encoding == BodyEncoding::QuotedPrintable) {
        // The soft line breaks make new line starts, and a dot may land on one, so the count kept
        // in the body no longer holds; this overload counts again in the encoded text.
        return WithLeadingDotsDoubled(QuotedPrintable(mail.body.text));
    }
    // The text is still the one CrlfText scanned, so its count is valid and saves a second scan.
    return WithLeadingDotsDoubled(mail.body.text, mail.body.leadingDots);
}

}  // namespace nimbrel
