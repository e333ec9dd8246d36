// The key listing PUBKEYS.OUT: every user ID found is the tail of a "pub" line of the listing.
#include "core/pgp/KeyListReader.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = linesOf(bytesOf(data, size));
    const QStringList ids = keyListUserIds(lines);
    NIMBREL_FUZZ_CHECK(ids.size() <= lines.size());
    for (const QString& id : ids) {
        bool found = false;
        for (const QString& line : lines) {
            found = found || (line.startsWith(QLatin1String("pub")) && line.endsWith(id));
        }
        NIMBREL_FUZZ_CHECK(found);
    }
    return 0;
}
