// The SMTP client's parsers: the server's reply lines in every state, and the body as it goes on
// the wire, whose lines all end in CR LF and none of which is a lone "." that would end the
// data early; its pieces put together are the wire body.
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

    for (const QString& line : text.split(QLatin1Char('\n'))) {
        isFinalReplyLine(line);
        for (int state = 0; state <= int(SmtpState::MessageEnd); ++state) {
            replyAccepted(SmtpState(state), line);
        }
    }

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
