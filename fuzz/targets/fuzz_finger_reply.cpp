// The finger reply put together from the socket's notifications, cut anywhere: the text shown
// is the whole stream, each CR LF or lone CR one line break.
#include "core/finger/FingerReply.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string cuts = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 32));
    const QString stream =
        QString::fromLatin1(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));

    // As the socket hands it over: lines without their line feed, and the reads cut pieces of
    // lines wherever the fuzzer says.
    FingerReplyText reply;
    QString shown;
    qsizetype at = 0;
    std::size_t nextCut = 0;
    while (at < stream.size()) {
        const qsizetype lineFeed = stream.indexOf(QLatin1Char('\n'), at);
        const qsizetype lineEnd = lineFeed < 0 ? stream.size() : lineFeed;
        qsizetype pieceEnd = lineEnd;
        if (nextCut < cuts.size()) {
            pieceEnd = std::min(lineEnd, at + 1 + static_cast<unsigned char>(cuts[nextCut++]));
        }
        const bool complete = pieceEnd == lineEnd && lineFeed >= 0;
        shown += reply.add(stream.mid(at, pieceEnd - at), complete);
        at = complete ? pieceEnd + 1 : pieceEnd;
    }
    shown += reply.finish();

    QString expected = stream;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    NIMBREL_FUZZ_CHECK(shown == expected);
    const QString visible = visibleControls(shown);
    NIMBREL_FUZZ_CHECK(visible.size() == shown.size());
    for (const QChar c : visible) {
        NIMBREL_FUZZ_CHECK(c >= QLatin1Char(' ') || c == QLatin1Char('\n') ||
                           c == QLatin1Char('\t'));
    }
    return 0;
}
