#include "core/commands/MessageFiles.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/FailureReport.h"
#include "platform/FileReplace.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace nimbrel {

namespace {

// Message files are usually UTF-8; older ones are in a single-byte code page, read as Latin-1.
QString decodeMessageFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
    }
    return text;
}

}  // namespace

QString importedBodyText(const QString& fileText) {
    if (fileText.isEmpty()) {
        return {};
    }
    QStringList lines = fileText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line break ends the last line; it does not start another one.
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    QString body;
    body.reserve(fileText.size() + lines.size());
    for (const QString& line : lines) {
        body += line + CRLF;
    }
    return body;
}

MessageFiles::MessageFiles(AppState& state, MessageModel& message, Prompts& prompts)
    : m_state(state), m_message(message), m_prompts(prompts) {}

std::optional<QString> MessageFiles::chooseFile(const QString& title, bool forSaving) {
    FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt");
    request.filterIndex = 1;
    request.fileName = m_state.DialogFileName;
    request.hideReadOnly = true;
    request.confirmOverwrite = true;
    if (forSaving) {
        // A name typed without an extension gets ".txt", so Import's filter shows it again.
        request.defaultSuffix = QStringLiteral("txt");
    }
    std::optional<QString> chosen =
        forSaving ? m_prompts.saveFileName(request) : m_prompts.openFileName(request);
    if (chosen) {
        m_state.DialogFileName = *chosen;
    }
    return chosen;
}

void MessageFiles::ImportMessage() {
    const std::optional<QString> chosen =
        chooseFile(QStringLiteral("Open message text file"), false);
    if (!chosen) {
        return;
    }
    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // A device without a known size (a pipe) is measured by what it delivers.
    const QByteArray bytes =
        file.size() > MaxImportBytes ? QByteArray() : file.read(MaxImportBytes + 1);
    if (file.size() > MaxImportBytes || bytes.size() > MaxImportBytes) {
        m_prompts.messageBox(QStringLiteral("File is too big to import as a message."),
                             QStringLiteral("Import Error"), PromptIcon::Stop, PromptButtons::Ok);
        return;
    }
    if (file.error() != QFileDevice::NoError) {
        return;
    }
    m_message.setBodyText(importedBodyText(decodeMessageFile(bytes)));
}

void MessageFiles::ExportMessage() {
    const std::optional<QString> chosen = chooseFile(QStringLiteral("Save message as"), true);
    if (!chosen) {
        return;
    }
    // Written beside the old file and renamed over it, so a failed write keeps the old file.
    // Saying so matters: the user may rely on the copy and clear the message next. The text
    // may be the unencrypted letter, so only its owner may read the copy.
    const QString reason =
        replaceFile(*chosen, (m_message.bodyText() + CRLF).toUtf8(), FileAccess::OwnerOnly);
    if (!reason.isEmpty()) {
        reportFailure(m_prompts, reason, QStringLiteral("export"),
                      QStringLiteral("The message was not saved."), PromptIcon::Stop);
    }
}

}  // namespace nimbrel
