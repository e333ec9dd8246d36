#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace nimbrel {

class MessageModel;
class SettingsStore;
class WindowSystem;
struct AppState;
struct DesktopSession;
struct MailerRecord;

// The transfer options dialog's boxes.
struct TransferOptionsFields {
    QString windowTitle;             // Combo1
    std::array<QString, 6> headers;  // Text1 .. Text6
    QString script;                  // Text7
};

// What the transfer options dialog shows when it opens.
TransferOptionsFields TransferOptionsOnOpening(const AppState& state);

// A record button: the record's window title and header names replace the boxes' texts, and
// its script too when the record has one; a record without a script line leaves it as it is.
void CopyMailerRecord(const MailerRecord& record, TransferOptionsFields& fields);

// OK of the transfer options dialog: each "Mailer Info" key whose box differs from its
// in-memory value is written and taken over ("Emailer", "Header1" .. "Header6", "tranScript",
// in that order); then the header rows are laid out again, changed or not. With every header
// box empty (no mail program chosen) the rows are "To:", "Subject:", "CC:" and "BCC:".
void ApplyTransferOptions(const TransferOptionsFields& fields, AppState& state,
                          SettingsStore& settings, MessageModel& message);

// Whether a program of that name ("claws-mail") is installed; by default, found in PATH.
using ProgramInstalled = std::function<bool(const QString& name)>;
bool installedInPath(const QString& name);

// The record the transfer options propose while no mail program is chosen yet: the desktop mail
// program where other windows cannot be typed into (Wayland, or no X11 display); otherwise the
// record of a mail program on this desktop: the first whose name or window title an open window
// shows, else the first that is installed (its name in lower case, blanks as dashes, names the
// program: "Claws Mail" is claws-mail). None when no record fits.
std::optional<MailerRecord> ProposedMailerRecord(
    const QList<MailerRecord>& records, const DesktopSession& session,
    const QStringList& windowTitles, const ProgramInstalled& installed = installedInPath);

// The titles of all top-level windows, in the window system's order, without the untitled
// ones. When the windows cannot be listed the list is empty and error (if given) says why.
QStringList ListTopWindows(WindowSystem& windows, QString* error = nullptr);

}  // namespace nimbrel
