// The remailer statistics list and the capability lines, and the selector built from them with
// any set of options: every entry offered comes from the list, in the list's order.
#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/FailureReport.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint8_t options = input.ConsumeIntegral<std::uint8_t>();
    const QByteArray list = QByteArray::fromStdString(input.ConsumeRandomLengthString(64 * 1024));
    const QByteArray caps = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    putFile(QStringLiteral("CPMAILERS.TXT"), list);
    putFile(QStringLiteral("RMINFO.TXT"), caps);

    AppState state;
    state.ProgramDirectory = workFolder().path();
    try {
        LoadRemailerList(state);
        LoadRemailerCaps(state);
    } catch (const RuntimeFailure&) {
        return 0;  // a list too short to use: reported to the user, nothing to filter
    }
    NIMBREL_FUZZ_CHECK(state.RemailerCapsCount == state.RemailerCaps.size());
    PlainMessage message;
    const char* items[] = {"RemailersCP",  "RemailersAnonSend", "RemailersXAnon", "RemailersPGP",
                           "RemailersCut", "RemailersLatent",   "RemailersHash",  "RemailersPost"};
    for (int i = 0; i < 8; ++i) {
        message.setChecked(QLatin1String(items[i]), (options >> i) & 1);
    }
    FilterRemailerList(message, state);
    // "none", then "chain" where a chain can be built, then entries of the list in its order.
    const QStringList offered = message.selectorItems();
    NIMBREL_FUZZ_CHECK(!offered.isEmpty() && offered.first() == QStringLiteral("none"));
    qsizetype next = 1;
    if ((options & 1) != 0 && (options & 0x80) == 0) {
        NIMBREL_FUZZ_CHECK(offered.size() > 1 && offered.at(1) == QStringLiteral("chain"));
        next = 2;
    }
    qsizetype inList = 0;
    for (; next < offered.size(); ++next) {
        while (inList < state.List1.size() && state.List1.at(inList) != offered.at(next)) {
            ++inList;
        }
        NIMBREL_FUZZ_CHECK(inList < state.List1.size());
        ++inList;
    }
    return 0;
}
