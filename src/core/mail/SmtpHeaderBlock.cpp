#include "core/mail/SmtpHeaderBlock.h"

#include "core/text/Blanks.h"

#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"

#include <QLocale>

namespace nimbrel {

QString FormatAddressList(const QString& list) {
    const QString text = withoutOuterBlanks(list);
    QString formatted;
    formatted.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') && !(i > 0 && text.at(i - 1) == QLatin1Char(','))) {
            formatted += QLatin1String(", ");
        } else {
            formatted += c;
        }
    }
    return formatted;
}

QString SmtpDateText(const QDateTime& when) {
    return QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yy HH:mm:ss"));
}

QString SmtpHeaderBlock(const HeaderBlockFields& fields, const QDateTime& now) {
    QString block = QLatin1String("X-Mailer: ") + MailerName() + CRLF;
    block += QLatin1String("Date:") + SmtpDateText(now) + CRLF;
    block += QLatin1String("Reply-To: <") + fields.emailAddress + QLatin1Char('>') + CRLF;
    block += QLatin1String("From: ") + fields.realName + QLatin1String(" <") + fields.emailAddress +
             QLatin1Char('>') + CRLF;
    block += QLatin1String("Subject: ") + fields.subject + CRLF;
    block += QLatin1String("To: ") + FormatAddressList(fields.to) + CRLF;
    if (fields.cc.isEmpty()) {
        block += CRLF + CRLF;
    } else {
        block += QLatin1String("Cc: ") + FormatAddressList(fields.cc) + CRLF + CRLF;
    }
    return block;
}

}  // namespace nimbrel
