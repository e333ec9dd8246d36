#include "core/mail/SmtpHeaderBlock.h"

#include "core/mail/MimeText.h"
#include "core/text/Blanks.h"

#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"

#include <QLocale>

#include <algorithm>

namespace nimbrel {

namespace {

// The characters a display name may hold unquoted: letters, digits, blanks and the few
// symbols that are neither address syntax nor a quote.
bool isAtomText(QChar c) {
    static const QString symbols = QStringLiteral("!#$%&'*+-/=?^_`{|}~ ");
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || symbols.contains(c);
}

// The real name as the display name of the From: line. A name with a comma, an angle bracket,
// a quote or a period is put in quotes (with quotes and backslashes escaped), so that it reads
// as one name and never as a second address; a name that is not ASCII goes as encoded words,
// which hold no such character at all.
QString displayName(const QString& name) {
    if (!isAscii(name)) {
        return EncodedWords(name);
    }
    if (std::all_of(name.begin(), name.end(), isAtomText)) {
        return name;
    }
    QString quoted = QStringLiteral("\"");
    for (QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Rows of bare addresses keep the form they always had; rows with display names are
// written mailbox by mailbox, as typed.
QString addressValue(const AddressRow& row) {
    if (row.list.bareOnly) {
        return FormatAddressList(row.text);
    }
    QStringList items;
    for (const Mailbox& mailbox : row.list.mailboxes) {
        if (isAscii(mailbox.typed) || mailbox.displayName.isEmpty()) {
            items.append(mailbox.typed);
        } else {
            // Only the display name is encoded, since encoded words are not allowed inside an
            // address.
            items.append(EncodedWords(mailbox.displayName) + QLatin1String(" <") + mailbox.address +
                         QLatin1Char('>'));
        }
    }
    return items.join(QLatin1String(", "));
}

QString subjectLine(const QString& subject) {
    QString line = QLatin1String("Subject: ") + subject;
    // The size includes the nine characters of "Subject: ". For ASCII text characters equal
    // octets, so it can be compared with the limit directly; a longer ASCII subject is encoded
    // too.
    if (isAscii(subject) && line.size() <= MaxLineOctets) {
        return line;
    }
    return QLatin1String("Subject: ") + EncodedWords(subject);
}

QString transferEncodingName(BodyEncoding encoding) {
    switch (encoding) {
        case BodyEncoding::EightBit:
            return QStringLiteral("8bit");
        case BodyEncoding::QuotedPrintable:
            return QStringLiteral("quoted-printable");
        case BodyEncoding::SevenBit:
        // SmtpHeaderBlock writes no encoding line for Plain, so this case only completes the
        // switch.
        case BodyEncoding::Plain:
            break;
    }
    return QStringLiteral("7bit");
}

}  // namespace

QString FormatAddressList(const QString& list) {
    const QString text = withoutOuterBlanks(list);
    QString formatted;
    formatted.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The test looks at the input, not at the result: "a b, c" becomes "a, b, c", the space
        // after the comma being copied as it is.
        if (c == QLatin1Char(' ') && !(i > 0 && text.at(i - 1) == QLatin1Char(','))) {
            formatted += QLatin1String(", ");
        } else {
            formatted += c;
        }
    }
    return formatted;
}

// The conversion to UTC makes the fixed +0000 true: 14:05 at two hours ahead is written as 12:05.
// The C locale keeps day and month names English, as mail dates require.
QString SmtpDateText(const QDateTime& when) {
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
           QLatin1String(" +0000");
}

QString SmtpHeaderBlock(const HeaderBlockFields& fields, const QDateTime& now) {
    QString block;
    if (!fields.toRemailer) {
        block += QLatin1String("X-Mailer: ") + MailerName() + CRLF;
    }
    block += QLatin1String("Date: ") + SmtpDateText(now) + CRLF;
    block += QLatin1String("Reply-To: <") + fields.emailAddress + QLatin1Char('>') + CRLF;
    block += QLatin1String("From: ") + displayName(fields.realName) + QLatin1String(" <") +
             fields.emailAddress + QLatin1Char('>') + CRLF;
    block += subjectLine(fields.subject) + CRLF;
    block += FoldedAtCommas(QLatin1String("To: ") + addressValue(fields.to)) + CRLF;
    const bool withCc = !fields.cc.text.isEmpty();
    if (withCc) {
        block += FoldedAtCommas(QLatin1String("Cc: ") + addressValue(fields.cc)) + CRLF;
    }
    if (fields.encoding != BodyEncoding::Plain) {
        block += QLatin1String("MIME-Version: 1.0") + CRLF;
        block += QLatin1String("Content-Type: text/plain; charset=UTF-8") + CRLF;
        block += QLatin1String("Content-Transfer-Encoding: ") +
                 transferEncodingName(fields.encoding) + CRLF;
    }
    block += withCc ? CRLF : CRLF + CRLF;
    return block;
}

}  // namespace nimbrel
