#pragma once

#include "core/mail/AddressList.h"

#include <QDateTime>
#include <QString>

namespace nimbrel {

// An address row's text for a header line: trimmed, and every blank not preceded by a comma
// turned into ", ", so "A B" reads "A, B" while "A, B" and "A,B" stay as typed.
QString FormatAddressList(const QString& list);

// "Fri, 25 Dec 2026 06:20:18 +0000": English names, four-digit year, always in UTC, so the
// message does not tell its first reader the sender's time zone.
QString SmtpDateText(const QDateTime& when);

// How the body goes out. Plain: as typed, no MIME header lines (every ASCII message with
// lines of a usual length). The others add the MIME header lines with that transfer encoding.
enum class BodyEncoding { Plain, SevenBit, EightBit, QuotedPrintable };

struct AddressRow {
    QString text;  // as typed
    AddressList list;
};

struct HeaderBlockFields {
    QString emailAddress;
    QString realName;
    QString subject;
    AddressRow to;
    AddressRow cc;
    BodyEncoding encoding = BodyEncoding::Plain;
    // A message to a remailer names no program: the remailer and everyone who watches the mail
    // to it could tell which program the sender uses, which narrows down who sent it.
    bool toRemailer = false;
};

// The header block written at the start of the message data, ending with the empty line that
// separates it from the body (two empty lines when there is no Cc line); it starts with the
// X-Mailer line unless the message goes to a remailer. Text that is not
// ASCII goes as encoded words, and long address lines are folded.
QString SmtpHeaderBlock(const HeaderBlockFields& fields, const QDateTime& now);

}  // namespace nimbrel
