// The chain preview over a message the chain builder wrapped (any body, any route of one to
// three hops, plain or encrypted), then over any text the user may have put in its place: a
// fresh build is read hop by hop to the recipient, and no text reads more hops than were built.
#include "core/remailers/ChainBuilder.h"
#include "core/remailers/ChainPreview.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "targets/FuzzSupport.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

namespace {

const QString Recipient = QStringLiteral("reader@final.example");

QString entry(int hop) {
    return QStringLiteral("hop%1@remail.example").arg(hop).leftJustified(33) +
           QStringLiteral(" 0:1%1:00  99.90%").arg(hop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t options = input.ConsumeIntegral<std::uint8_t>();
    const int hops = 1 + (options & 3) % 3;
    const bool chain = (options & 4) != 0;
    const bool encrypt = (options & 8) != 0;
    const QString body = QString::fromStdString(input.ConsumeRandomLengthString(16 * 1024));
    const QString edited = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    ScriptedEngineDialogs dialogs(state);
    ScriptedEncryptor encryptor(message);
    ChainBuilder builder(state, message, dialogs, prompts, encryptor);
    message.setChecked(QStringLiteral("RemailersCP"), true);
    message.setChecked(QStringLiteral("RemailersPGP"), encrypt);
    message.setChecked(QStringLiteral("RemailersLatent"), (options & 16) != 0);
    message.setChecked(QStringLiteral("RemailersHash"), (options & 32) != 0);
    message.setChecked(QStringLiteral("RemailersCut"), (options & 64) != 0);
    dialogs.answerAdvancedOptions(QStringLiteral("+1:00"), QStringLiteral("--"),
                                  QStringLiteral("nothing to see"));
    QStringList entries;
    for (int hop = 1; hop <= (chain ? hops : 1); ++hop) {
        entries.append(entry(hop));
    }
    dialogs.answerChainEditor(entries);
    message.setSelectorText(chain ? QStringLiteral("chain") : entries.first());
    message.setToText(Recipient);
    message.setBodyText(body);
    NIMBREL_FUZZ_CHECK(builder.BuildRemailerChain());

    const BuiltRoute& route = builder.lastRoute();
    const ChainPreview built = PreviewRoute(route);
    NIMBREL_FUZZ_CHECK(built.asBuilt && built.hops.size() == entries.size());
    for (qsizetype i = 0; i < built.hops.size(); ++i) {
        const HopPreview& hop = built.hops.at(i);
        NIMBREL_FUZZ_CHECK(!hop.unreadable && hop.encrypted == encrypt);
        NIMBREL_FUZZ_CHECK(hop.entry == entries.at(i) && hop.figures.has_value());
    }
    // The last hop passes on the body, less a "##" block it may open with; PGP was given a
    // layer's text with a line break after it.
    NIMBREL_FUZZ_CHECK(built.hops.constLast().forwardsTo == Recipient);
    const QString delivered = encrypt ? PgpInputText(body) : body;
    NIMBREL_FUZZ_CHECK(delivered.endsWith(built.hops.constLast().passedOn));

    const ChainPreview changed = PreviewRoute(route, route.firstHop, edited);
    NIMBREL_FUZZ_CHECK(!changed.hops.isEmpty() && changed.hops.size() <= entries.size());
    const QStringList lines = PreviewLines(changed);
    NIMBREL_FUZZ_CHECK(lines.size() > changed.hops.size());
    return 0;
}
