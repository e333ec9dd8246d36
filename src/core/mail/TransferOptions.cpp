/*
 * Carries the transfer options between the program's state, the dialog's boxes and the stored
 * settings. The boxes are filled from the state, may be overwritten by a mailer record, and reach
 * the state and the settings only through ApplyTransferOptions. That function compares each box
 * with the state, so unchanged values cause no write.
 */
#include "core/mail/TransferOptions.h"

#include "core/mail/HeaderLabels.h"
#include "core/mail/MailerList.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "platform/WindowSystem.h"

namespace nimbrel {

namespace {

// Writes and takes over one setting when the box holds something else.
void takeOverWhenChanged(const QString& key, const QString& fieldText, QString& value,
                         SettingsStore& settings) {
    // value refers to the state's own field. Writing comes first, so a write that throws leaves
    // the old value in memory and the next OK tries again.
    if (fieldText != value) {
        settings.WriteSetting(QStringLiteral("Mailer Info"), key, fieldText);
        value = fieldText;
    }
}

// The rows a message needs even when no mail program is chosen: without a To: row there would be
// nothing to send to, and the built-in SMTP client works without any mail program.
std::array<QString, 6> withUsualRows(const std::array<QString, 6>& headers) {
    // One filled box is enough to keep all six as they are, even with the first one empty.
    for (const QString& header : headers) {
        if (!header.isEmpty()) {
            return headers;
        }
    }
    return {QStringLiteral("To:"),
            QStringLiteral("Subject:"),
            QStringLiteral("CC:"),
            QStringLiteral("BCC:"),
            QString(),
            QString()};
}

}  // namespace

TransferOptionsFields TransferOptionsOnOpening(const AppState& state) {
    TransferOptionsFields fields;
    fields.windowTitle = state.MailerWindowTitle;
    // mailHeader() counts from 1 and the array from 0, so row 1 goes to headers[0].
    for (int k = 1; k <= int(fields.headers.size()); ++k) {
        fields.headers[k - 1] = state.mailHeader(k);
    }
    fields.script = state.TransferScript;
    return fields;
}

void CopyMailerRecord(const MailerRecord& record, TransferOptionsFields& fields) {
    fields.windowTitle = record.windowTitle;
    fields.headers = record.headers;
    if (record.script) {
        fields.script = *record.script;
    }
}

void ApplyTransferOptions(const TransferOptionsFields& fields, AppState& state,
                          SettingsStore& settings, MessageModel& message) {
    takeOverWhenChanged(QStringLiteral("Emailer"), fields.windowTitle, state.MailerWindowTitle,
                        settings);
    // The usual rows are compared and stored like typed ones, so they replace old header names in
    // the settings too; fields itself stays unchanged.
    const std::array<QString, 6> headers = withUsualRows(fields.headers);
    for (int k = 1; k <= int(headers.size()); ++k) {
        takeOverWhenChanged(QStringLiteral("Header%1").arg(k), headers[k - 1], state.mailHeader(k),
                            settings);
    }
    takeOverWhenChanged(QStringLiteral("tranScript"), fields.script, state.TransferScript,
                        settings);
    // Comes last because the labels are laid out with the state passed in, which must already hold
    // the new header names.
    ApplyHeaderLabels(message, state);
}

QStringList ListTopWindows(WindowSystem& windows, QString* error) {
    const TopLevelWindowList list = windows.topLevelWindows();
    if (error != nullptr) {
        *error = list.error;
    }
    QStringList titles;
    for (const TopLevelWindow& window : list.windows) {
        if (!window.title.isEmpty()) {
            titles.append(window.title);
        }
    }
    return titles;
}

}  // namespace nimbrel
