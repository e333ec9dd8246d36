#pragma once

namespace nimbrel {

// The windows start-up opens. The GUI shows the splash window SplashWindow and the real options
// dialogs; tests answer them from a script. Each options dialog returns when it has closed,
// having written its settings and their in-memory mirrors as the real dialog does.
class StartupDialogs {
  public:
    virtual ~StartupDialogs() = default;

    // SplashWindow: shown modeless at the very start, hidden for the first-run dialogs or after a
    // load error, destroyed when start-up has finished.
    virtual void showSplash() = 0;
    virtual void hideSplash() = 0;
    virtual void closeSplash() = 0;

    // PgpOptionsDialog (PGP options), TransferOptionsDialog (transfer options) and
    // MailOptionsDialog (Options), shown modally. Start-up forces them with their Cancel button
    // disabled.
    virtual void showPgpOptions(bool cancelEnabled) = 0;
    virtual void showTransferOptions(bool cancelEnabled) = 0;
    virtual void showOptions(bool cancelEnabled) = 0;

    // Closes whichever of these windows or message boxes is open now, as if it had been
    // cancelled, even one whose Cancel button is disabled: start-up is being abandoned.
    virtual void closeForcedWindows() = 0;
};

}  // namespace nimbrel
