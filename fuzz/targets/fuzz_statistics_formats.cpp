// A page of remailer statistics as a pinging service (or anyone between it and the user) may
// send it, turned into RMINFO.TXT and CPMAILERS.TXT and read back as start-up reads them: the
// files hold printable ASCII lines ending in CR LF and nothing else, every list entry begins
// with an address free of blanks and control characters, and each count matches the lines.
#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsFormats.h"
#include "core/state/AppState.h"
#include "core/text/ControlCharacters.h"
#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

namespace {

// Printable ASCII lines, each ended by CR LF.
bool holdsOnlyPrintableLines(const QByteArray& content) {
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\r') {
            if (i + 1 >= content.size() || content.at(i + 1) != '\n') {
                return false;
            }
            ++i;
        } else if (c < 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return content.isEmpty() || content.endsWith("\r\n");
}

void checkConverted(const ConvertedFile& file) {
    NIMBREL_FUZZ_CHECK(holdsOnlyPrintableLines(file.content));
    NIMBREL_FUZZ_CHECK(file.error.isEmpty() == !file.content.isEmpty());
    NIMBREL_FUZZ_CHECK(!file.error.isEmpty() || file.count > 0);
    NIMBREL_FUZZ_CHECK(file.skippedLines.size() ==
                       std::min(file.skipped, +ConvertedFile::ShownSkippedLines));
    for (qsizetype i = 1; i < file.skippedLines.size(); ++i) {
        NIMBREL_FUZZ_CHECK(file.skippedLines.at(i - 1) < file.skippedLines.at(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray page = bytesOf(data, size);
    const ConvertedFile capabilities = ConvertCapabilityList(page);
    const ConvertedFile statistics = ConvertStatisticsTable(page);
    checkConverted(capabilities);
    checkConverted(statistics);
    if (!capabilities.error.isEmpty() || !statistics.error.isEmpty()) {
        return 0;
    }
    NIMBREL_FUZZ_CHECK(capabilities.content.count("\r\n") == capabilities.count + 1);
    NIMBREL_FUZZ_CHECK(statistics.content.count("\r\n") == statistics.count + 3);

    putFile(QStringLiteral("RMINFO.TXT"), capabilities.content);
    putFile(QStringLiteral("CPMAILERS.TXT"), statistics.content);
    AppState state;
    state.ProgramDirectory = workFolder().path();
    try {
        LoadRemailerList(state);
        LoadRemailerCaps(state);
    } catch (const RuntimeFailure&) {
        NIMBREL_FUZZ_CHECK(!"a converted list reads back");
    }
    NIMBREL_FUZZ_CHECK(state.List1.size() == statistics.count);
    NIMBREL_FUZZ_CHECK(state.RemailerCapsCount == capabilities.count);
    for (const QString& entry : state.List1) {
        NIMBREL_FUZZ_CHECK(entry.size() == EntryWidth);
        const QString address = FirstWord(entry);
        NIMBREL_FUZZ_CHECK(address.contains(QLatin1Char('@')));
        NIMBREL_FUZZ_CHECK(std::none_of(address.begin(), address.end(), isControlCharacter));
    }
    return 0;
}
