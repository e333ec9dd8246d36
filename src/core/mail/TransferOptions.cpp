/*
 * Moves the mail transfer settings between AppState, an editable TransferOptionsFields copy and
 * the settings store, and picks a mailer record that suits the desktop. Editing works on the copy:
 * it is filled from the state, may be overwritten from a record, and reaches state and store only
 * when applied. The proposal works from the window titles and the program lookup handed to it, so
 * it queries neither the window system nor the PATH itself.
 */
#include "core/mail/TransferOptions.h"

#include "core/mail/DesktopMail.h"
#include "core/mail/HeaderLabels.h"
#include "core/mail/MailerList.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "platform/DesktopSession.h"
#include "platform/WindowSystem.h"

#include <QStandardPaths>

namespace nimbrel {

namespace {

// Writes and takes over one setting when the box holds something else.
void takeOverWhenChanged(const QString& key, const QString& fieldText, QString& value,
                         SettingsStore& settings) {
    // Unchanged settings cause no write. The value is a reference into AppState, so the store and
    // the running program take the new text together.
    if (fieldText != value) {
        settings.WriteSetting(QStringLiteral("Mailer Info"), key, fieldText);
        value = fieldText;
    }
}

// The rows a message needs even when no mail program is chosen: without a To: row there would be
// nothing to send to, and the built-in SMTP client works without any mail program.
std::array<QString, 6> withUsualRows(const std::array<QString, 6>& headers) {
    // One filled row is enough to keep all six as they are, even if that row is not "To:". The
    // usual rows come in only when every row is empty.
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
    // Header numbers start at 1 in the state and the settings keys, while the array starts at 0:
    // Header1 is headers[0].
    for (int k = 1; k <= int(fields.headers.size()); ++k) {
        fields.headers[k - 1] = state.mailHeader(k);
    }
    fields.script = state.TransferScript;
    return fields;
}

void CopyMailerRecord(const MailerRecord& record, TransferOptionsFields& fields) {
    fields.windowTitle = record.windowTitle;
    fields.headers = record.headers;
    // A record without a script leaves the script already in the fields, whereas title and headers
    // are always replaced.
    if (record.script) {
        fields.script = *record.script;
    }
}

void ApplyTransferOptions(const TransferOptionsFields& fields, AppState& state,
                          SettingsStore& settings, MessageModel& message) {
    takeOverWhenChanged(QStringLiteral("Emailer"), fields.windowTitle, state.MailerWindowTitle,
                        settings);
    const std::array<QString, 6> headers = withUsualRows(fields.headers);
    for (int k = 1; k <= int(headers.size()); ++k) {
        takeOverWhenChanged(QStringLiteral("Header%1").arg(k), headers[k - 1], state.mailHeader(k),
                            settings);
    }
    takeOverWhenChanged(QStringLiteral("tranScript"), fields.script, state.TransferScript,
                        settings);
    // Comes after the loop so that the state already holds the new headers when the labels are
    // applied.
    ApplyHeaderLabels(message, state);
}

bool installedInPath(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Where the session can't type into windows, only the desktop mail record qualifies. Otherwise
// that record is passed over, and an open window outranks an installed program; within each pass
// the earlier record wins.
std::optional<MailerRecord> ProposedMailerRecord(const QList<MailerRecord>& records,
                                                 const DesktopSession& session,
                                                 const QStringList& windowTitles,
                                                 const ProgramInstalled& installed) {
    QList<MailerRecord> typed;
    for (const MailerRecord& record : records) {
        if (record.windowTitle == DesktopMailerTitle) {
            if (!session.typesIntoWindows()) {
                return record;
            }
        } else {
            typed.append(record);
        }
    }
    if (!session.typesIntoWindows()) {
        return std::nullopt;
    }
    for (const MailerRecord& record : typed) {
        const QString name = record.name.trimmed();
        for (const QString& title : windowTitles) {
            // The empty checks matter because every title contains the empty string, so a record
            // with a blank name would match the first window. The comparison is case-sensitive.
            if ((!name.isEmpty() && title.contains(name)) ||
                (!record.windowTitle.isEmpty() && title.contains(record.windowTitle))) {
                return record;
            }
        }
    }
    for (const MailerRecord& record : typed) {
        // Guesses the executable from the record's name: " Some Mailer " becomes "some-mailer".
        const QString program =
            record.name.trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        if (!program.isEmpty() && installed(program)) {
            return record;
        }
    }
    return std::nullopt;
}

QStringList ListTopWindows(WindowSystem& windows, QString* error) {
    const TopLevelWindowList list = windows.topLevelWindows();
    // A caller that passes an error pointer gets it overwritten on every call, so text from an
    // earlier call doesn't linger.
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
