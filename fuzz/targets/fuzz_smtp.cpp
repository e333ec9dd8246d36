// The SMTP client's parsers: the server's replies in every state, and the body as it goes on
// the wire, whose lines all end in CR LF and none of which is a lone "." that would end the
// data early; its pieces put together are the wire body. Before the dots are doubled, the body
// is the text itself in UTF-8 with only its line ends made CR LF.
#include "core/mail/MimeText.h"
#include "core/mail/SmtpBody.h"
#include "core/mail/SmtpReplies.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const qsizetype pieceBytes = input.ConsumeIntegralInRange<qsizetype>(1, 8192);
    const QString text =
        QString::fromUtf8(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));

    // The server's side: lines put together into replies, each judged in every state; a line
    // or a reply beyond the limits is refused, and nothing after it is taken.
    SmtpReplyReader reader;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SmtpReplyReader::Step step = reader.feed(lines.at(i), i + 1 < lines.size());
        if (step == SmtpReplyReader::Step::TooLong) {
            break;
        }
        if (step == SmtpReplyReader::Step::Reply) {
            const SmtpReply reply = reader.takeReply();
            NIMBREL_FUZZ_CHECK(!reply.lines.isEmpty());
            NIMBREL_FUZZ_CHECK(reply.lines.size() <= SmtpReplyReader::ReplyLineLimit);
            for (const QString& line : reply.lines) {
                NIMBREL_FUZZ_CHECK(line.size() <= SmtpReplyReader::LineLimit);
            }
            for (int state = 0; state <= int(SmtpState::Auth); ++state) {
                replyAccepted(SmtpState(state), reply.code());
            }
            ParseEhloReply(reply);
        }
    }

    const CrlfBody crlf = CrlfText(text);
    QString crlfLines = text;
    crlfLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    NIMBREL_FUZZ_CHECK(crlf.text == crlfLines.toUtf8());
    NIMBREL_FUZZ_CHECK(crlf.highBytes == !isAscii(text));

    const QByteArray wire = WireBody(text);
    for (qsizetype i = 0; i < wire.size(); ++i) {
        if (wire.at(i) == '\r') {
            NIMBREL_FUZZ_CHECK(i + 1 < wire.size() && wire.at(i + 1) == '\n');
        } else if (wire.at(i) == '\n') {
            NIMBREL_FUZZ_CHECK(i > 0 && wire.at(i - 1) == '\r');
        }
    }
    NIMBREL_FUZZ_CHECK(!wire.startsWith(".\r\n") && wire != ".");
    NIMBREL_FUZZ_CHECK(!wire.contains("\r\n.\r\n") && !wire.endsWith("\r\n."));
    QByteArray joined;
    for (const QByteArrayView piece : BodyPieces(wire, pieceBytes)) {
        NIMBREL_FUZZ_CHECK(piece.size() <= std::max<qsizetype>(pieceBytes, 1));
        joined += piece;
    }
    NIMBREL_FUZZ_CHECK(joined == wire);
    return 0;
}
