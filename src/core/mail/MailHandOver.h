#pragma once

#include "core/mail/DesktopMail.h"

#include <QString>
#include <QStringList>

namespace nimbrel {

class Clipboard;
class DesktopLauncher;
class MessageModel;
class Prompts;
class WindowSystem;
struct AppState;

// Hands a finished message to the user's own mail program: brings its window forward and pastes
// the header fields and the body into it through the clipboard, either in the mail program's
// tab order (the header rows are laid out in it) or as the user's transfer script says. The
// desktop mail program record instead gives the fields to the desktop's composer.
class MailHandOver {
  public:
    struct Services {
        AppState& state;
        MessageModel& message;
        Clipboard& clipboard;
        WindowSystem& windows;
        Prompts& prompts;
        DesktopLauncher& desktop;
    };

    explicit MailHandOver(const Services& services);

    // Activates the mail program's window (titled MailerWindowTitle, or else the first whose
    // title contains it) and types the message into it. A failure (usually: no such window) is
    // reported; keys already sent stay sent. With MailerWindowTitle DesktopMailerTitle the
    // fields go to the desktop's mail composer.
    void TransferToMailer();

    // Runs a comma-separated transfer script against the already active mail program.
    // Failures travel to the caller.
    void RunTransferScript(const QString& script);

  private:
    void paste(const QString& text);
    void pasteLoaded();  // pastes what the clipboard holds and waits until it is fetched
    void pasteAndTab(const QString& text);
    // rows: the texts of header rows 1 to 6, read when the hand-over began.
    void runPlainSequence(const QStringList& rows, const QString& body);

    Services m_services;
    DesktopMailHandOver m_desktopMail;
};

}  // namespace nimbrel
