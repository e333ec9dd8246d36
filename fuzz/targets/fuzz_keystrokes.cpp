// The keystroke notation: a malformed string yields no keys and says where it went wrong; a
// good one stays within the bounds on keys.
#include "platform/Keystrokes.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString notation = QString::fromUtf8(bytesOf(data, size));
    const KeystrokeParse parse = parseKeystrokes(notation);
    if (parse.ok()) {
        NIMBREL_FUZZ_CHECK(parse.errorPosition == -1);
        NIMBREL_FUZZ_CHECK(parse.strokes.size() <= MaxKeyStrokes);
    } else {
        NIMBREL_FUZZ_CHECK(parse.strokes.isEmpty());
        NIMBREL_FUZZ_CHECK(parse.errorPosition >= 0);
        NIMBREL_FUZZ_CHECK(parse.errorPosition <= notation.toUcs4().size());
    }
    for (const KeyStroke& stroke : parse.strokes) {
        NIMBREL_FUZZ_CHECK(!keyStrokeText(stroke).isEmpty());
    }
    return 0;
}
