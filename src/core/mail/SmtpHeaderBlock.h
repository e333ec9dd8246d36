#pragma once

#include <QDateTime>
#include <QString>

namespace nimbrel {

// An address row's text for a header line: trimmed, and every blank not preceded by a comma
// turned into ", ", so "A B" reads "A, B" while "A, B" and "A,B" stay as typed.
QString FormatAddressList(const QString& list);

// "Tue, 05 Mar 96 14:07:09": English names, two-digit year, no time zone.
QString SmtpDateText(const QDateTime& when);

struct HeaderBlockFields {
    QString emailAddress;
    QString realName;
    QString subject;
    QString to;
    QString cc;
};

// The header block written at the start of the message data, ending with the empty line that
// separates it from the body (two empty lines when there is no Cc line).
QString SmtpHeaderBlock(const HeaderBlockFields& fields, const QDateTime& now);

}  // namespace nimbrel
