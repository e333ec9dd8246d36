/*
 * Builds the header text of an outgoing message, from X-Mailer down to the empty line that
 * separates it from the body. SmtpHeaderBlock puts the lines together in a fixed order, and the
 * helpers before it turn names, address rows and the subject into header values, passing non-ASCII
 * names and subjects through EncodedWords. Nothing is kept between calls: the time comes in as an
 * argument, so equal input gives equal text.
 */
#include "core/mail/SmtpHeaderBlock.h"

#include "core/mail/MimeText.h"
#include "core/text/Blanks.h"

#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"

#include <QLocale>

namespace nimbrel {

namespace {

QString phrase(const QString& text) {
    return isAscii(text) ? text : EncodedWords(text);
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
    QString block = QLatin1String("X-Mailer: ") + MailerName() + CRLF;
    block += QLatin1String("Date: ") + SmtpDateText(now) + CRLF;
    block += QLatin1String("Reply-To: <") + fields.emailAddress + QLatin1Char('>') + CRLF;
    block += QLatin1String("From: ") + phrase(fields.realName) + QLatin1String(" <") +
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
    // The last header line already ends in CRLF, so one more makes the separating empty line.
    // Without a Cc line a second one follows, and the body then begins with an empty line.
    block += withCc ? CRLF : CRLF + CRLF;
    return block;
}

}  // namespace nimbrel
