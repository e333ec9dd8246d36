// Opens the transfer options dialog on the X display in DISPLAY with the program's real X11
// window system, waits until its window list has settled (the dialog lists the windows again
// once the window manager has taken it on), prints the list's titles one to a line and ends.
//
//   window-list-driver
#include "core/state/PlainMessage.h"
#include "gui/dialogs/TransferOptionsDialog.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/SettingsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTextStream>
#include <QTimer>

using namespace nimbrel;

namespace {

// Longer than the dialog goes on looking for its own window.
constexpr int SettleMilliseconds = 5000;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SettingsFixture settings;
    PlainMessage message;
    X11WindowSystem windows;
    RecordingHelpViewer help;
    TransferOptionsDialog dialog(settings.state, settings.settings, settings.prompts, message,
                                 windows, help);
    dialog.show();
    QTimer::singleShot(SettleMilliseconds, &dialog, [&dialog] {
        const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("Combo1"));
        QTextStream out(stdout);
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) {
            out << combo->itemText(i) << '\n';
        }
        out.flush();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
