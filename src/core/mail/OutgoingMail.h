#pragma once

#include "core/mail/SmtpBody.h"
#include "core/mail/SmtpHeaderBlock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <variant>

namespace nimbrel {

class MessageModel;
struct AppState;

// Everything the SMTP dialogue sends, taken from the main window and the settings and checked
// before any connection is made, so that a message that cannot go out leaves nothing behind on
// a server.
struct OutgoingMail {
    QString sender;          // for "MAIL FROM:<"
    QStringList recipients;  // for "RCPT TO:<": the To, Cc and Bcc rows' addresses, each once
    HeaderBlockFields header;
    CrlfBody body;  // before any transfer encoding
};

// Why a message cannot go out, as a message box shows it.
struct MailProblem {
    QString text;
    QString title;
};

std::variant<OutgoingMail, MailProblem> PrepareOutgoingMail(const AppState& state,
                                                            const MessageModel& message);

// How the body goes out: as typed when it is ASCII with lines of a usual length; 8bit when it
// is not ASCII and the server takes 8-bit data; quoted-printable otherwise.
BodyEncoding ChooseBodyEncoding(const OutgoingMail& mail, bool serverTakes8Bit);

// The body as it goes out after the header block, in that encoding and with leading dots
// doubled.
QByteArray WireText(const OutgoingMail& mail, BodyEncoding encoding);

}  // namespace nimbrel
