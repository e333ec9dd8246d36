#pragma once

#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <functional>

namespace nimbrel {

// The real main window over scripted services, with one remailer that offers PGP in its list
// and every part attached (a scripted encryptor and desktop among them). prepare adjusts the
// state before the window is made.
struct MainWindowBench {
    static QString remailer() { return QStringLiteral("remailer@example.org"); }

    explicit MainWindowBench(const std::function<void(AppState&)>& prepare = {})
        : state(preparedState(prepare)) {}

    AppState state;
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    RecordingHelpViewer help;
    ScriptedEngineDialogs dialogs{state};
    RecordingRunner runner;
    MainWindow window{MainWindowServices{state, prompts, clipboard, help, dialogs}};
    MainWindowTestParts parts{{state, window, prompts, clipboard, dialogs, runner}};

  private:
    static AppState preparedState(const std::function<void(AppState&)>& prepare) {
        AppState prepared;
        prepared.List1 = {remailer() + QStringLiteral("             1:00  99.9%")};
        prepared.RemailerCaps = {QStringLiteral("$remailer{\"remailer\"} = \"<") + remailer() +
                                 QStringLiteral("> cpunk pgp\";")};
        prepared.RemailerCapsCount = 1;
        if (prepare) {
            prepare(prepared);
        }
        return prepared;
    }
};

}  // namespace nimbrel
