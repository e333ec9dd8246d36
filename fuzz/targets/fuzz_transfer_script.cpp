// The transfer script that types a message into the mail program, run against a recorded
// desktop: whatever the script, the message itself is left as it was.
#include "core/mail/MailHandOver.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/FailureReport.h"
#include "targets/FuzzSupport.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RecordingDesktopLauncher.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString script = QString::fromUtf8(bytesOf(data, size));
    AppState state;
    PlainMessage message;
    message.setHeaderText(1, QStringLiteral("to@example.net"));
    message.setHeaderText(2, QStringLiteral("A subject"));
    message.setBodyText(QStringLiteral("line one\r\nline two\r\n"));
    MemoryClipboard clipboard;
    ScriptedWindowSystem windows;
    windows.clipboard = &clipboard;
    ScriptedPrompts prompts;
    RecordingDesktopLauncher desktop;
    MailHandOver handOver({state, message, clipboard, windows, prompts, desktop});
    try {
        handOver.RunTransferScript(script);
    } catch (const RuntimeFailure&) {
        // a malformed script is refused as a whole: the caller reports it
    }
    NIMBREL_FUZZ_CHECK(message.bodyText() == QStringLiteral("line one\r\nline two\r\n"));
    NIMBREL_FUZZ_CHECK(message.headerText(1) == QStringLiteral("to@example.net"));
    return 0;
}
