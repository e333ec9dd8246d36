#pragma once

#include "core/commands/MenuSettings.h"
#include "core/mail/MailHandOver.h"
#include "core/mail/SmtpClient.h"
#include "core/nym/NymAccount.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/RemailerKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/web/WebPages.h"
#include "gui/dialogs/PgpCommandLineWindow.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/WebMenu.h"
#include "gui/nym/NymWizard.h"
#include "tests/support/RecordingDesktopLauncher.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedWindowSystem.h"

#include <QTest>

namespace nimbrel {

// Fails the test if the browser would be started: the windows under test either have one
// running on the scripted desktop or open no page at all.
class NoBrowserStart : public BrowserStarter {
  public:
    void startBrowser(const QString& commandLine, int) override {
        QFAIL(qPrintable(QStringLiteral("the browser was started: ") + commandLine));
    }
};

// Every part the main window calls, made as the program makes them but over the test's
// services, a scripted encryptor and a scripted desktop, and attached to the window as they are
// made. Declared after the window, so that they go before it.
struct MainWindowTestParts {
    struct Services {
        AppState& state;
        MainWindow& window;
        Prompts& prompts;
        Clipboard& clipboard;
        EngineDialogs& dialogs;
        ChildProcessRunner& runner;
    };

    explicit MainWindowTestParts(const Services& s)
        : settings(s.state, s.prompts),
          menuSettings(s.state, s.window, settings, s.prompts),
          pgp(s.state, s.window, s.dialogs, s.prompts, s.clipboard, s.runner),
          encryptor(s.window),
          smtp(s.state, s.window, s.prompts),
          nymAccount({s.state, s.window, settings, s.prompts, s.dialogs, s.runner, pgp, encryptor}),
          nymWizard(s.window, nymAccount),
          pgpCommandLine(s.state, pgp, s.runner, s.dialogs, s.prompts, &s.window),
          webMenu(s.window),
          web({s.state, webMenu, s.prompts, s.clipboard, windows, browser, desktop}),
          mailHandOver({s.state, s.window, s.clipboard, windows, s.prompts, desktop}),
          remailerKeys(s.state, s.runner, pgp) {
        // What the scripted desktop is sent is recorded with the clipboard text it pastes.
        windows.clipboard = &s.clipboard;
        QObject::connect(&smtp, &SmtpClient::mailSent, &nymAccount, &NymAccount::MessageSent);
        s.window.attachParts({settings, menuSettings, pgp, encryptor, windows, smtp, nymWizard,
                              pgpCommandLine, web, mailHandOver, remailerKeys});
    }

    SettingsStore settings;
    MenuSettings menuSettings;
    PgpDriver pgp;
    ScriptedEncryptor encryptor;
    ScriptedWindowSystem windows;
    SmtpClient smtp;
    NymAccount nymAccount;
    NymWizard nymWizard;
    PgpCommandLineWindow pgpCommandLine;
    WebMenu webMenu;
    NoBrowserStart browser;
    RecordingDesktopLauncher desktop;
    WebPages web;
    MailHandOver mailHandOver;
    RemailerKeys remailerKeys;
};

}  // namespace nimbrel
