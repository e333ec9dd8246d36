#pragma once

#include "gui/mainwindow/MainWindow.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"

#include <QAction>
#include <QTest>

namespace nimbrel {

// The three ways an "Append and ..." command can find its chain build: complete, stopped by a
// cancelled dialog, or with a layer that was not encrypted. The commands go on only after the
// first.
inline void addCompleteBuildCases(const char* goesOnColumn) {
    QTest::addColumn<bool>("cancelAdvancedOptions");
    QTest::addColumn<bool>("refuseEncryption");
    QTest::addColumn<bool>(goesOnColumn);
    QTest::newRow("complete build") << false << false << true;
    QTest::newRow("advanced options cancelled") << true << false << false;
    QTest::newRow("layer not encrypted") << false << true << false;
}

// Selects the window's single remailer (after "none" and "chain") with "Encrypt to
// remailer(s)", and arranges for the case's stop.
inline void prepareRemailerBuild(MainWindow& window, ScriptedEngineDialogs& dialogs,
                                 ScriptedEncryptor& encryptor, const QString& remailer,
                                 bool cancelAdvancedOptions, bool refuseEncryption) {
    const auto trigger = [&](const char* item) {
        window.menuAction(QLatin1String(item))->trigger();
        // Each Remailers option rebuilds the selector, which then shows "none" again.
        window.selectSelectorItem(2);
    };
    window.selectSelectorItem(2);
    trigger("RemailersPGP");
    if (cancelAdvancedOptions) {
        trigger("RemailersLatent");
        dialogs.cancelAdvancedOptions();
    }
    if (refuseEncryption) {
        encryptor.refuse = {remailer};
    }
}

}  // namespace nimbrel
