#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace nimbrel {

class MessageModel;
class SettingsStore;
class WindowSystem;
struct AppState;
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

// The titles of all top-level windows, in the window system's order, without the untitled
// ones. When the windows cannot be listed the list is empty and error (if given) says why.
QStringList ListTopWindows(WindowSystem& windows, QString* error = nullptr);

}  // namespace nimbrel
