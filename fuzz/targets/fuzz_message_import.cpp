// A message file imported into the body: every line of the body ends in CR LF, and the text
// between the line ends is the file's.
#include "core/commands/MessageFiles.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString file = QString::fromUtf8(bytesOf(data, size));
    const QString body = importedBodyText(file);
    NIMBREL_FUZZ_CHECK(file.isEmpty() == body.isEmpty());
    if (!body.isEmpty()) {
        NIMBREL_FUZZ_CHECK(body.endsWith(QStringLiteral("\r\n")));
    }
    QString bare = body;
    bare.remove(QStringLiteral("\r\n"));
    NIMBREL_FUZZ_CHECK(!bare.contains(QLatin1Char('\r')) && !bare.contains(QLatin1Char('\n')));
    QString fileBare = file;
    fileBare.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    NIMBREL_FUZZ_CHECK(bare == fileBare);
    return 0;
}
