#include "core/mail/SignatureFiles.h"

#include "core/state/AppState.h"
#include "core/text/BodyText.h"
#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"
#include "platform/FileReplace.h"

#include <QFile>

namespace nimbrel {

QString LoadEditedText(const EditedText& text) {
    if (text.inMemory.isEmpty() && FileExists(text.path)) {
        QFile file(text.path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw RuntimeFailure(file.errorString());
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw RuntimeFailure(file.errorString());
        }
        text.inMemory = QString::fromLocal8Bit(bytes);
    }
    return crlfToDocument(text.inMemory);
}

bool StoreEditedText(const EditedText& text, const QString& editorText) {
    // Compared line by line, so a file whose lines end otherwise than in CRLF is not rewritten
    // just for being shown.
    if (crlfToDocument(text.inMemory) == editorText) {
        return false;
    }
    text.inMemory = documentToCrlf(editorText);
    // The file's last line ends in one CRLF. A text loaded from the file already ends in one;
    // adding another would grow the file by a blank line with every edit.
    const QString fileText = text.inMemory.endsWith(CRLF) ? text.inMemory : text.inMemory + CRLF;
    // The new file is written beside the old one and renamed over it, so a failed write keeps
    // the old text on disk.
    // The header and signature carry the user's name and address: for the owner's eyes only.
    const QString reason = replaceFile(text.path, fileText.toLocal8Bit(), FileAccess::OwnerOnly);
    if (!reason.isEmpty()) {
        throw RuntimeFailure(reason);
    }
    return true;
}

}  // namespace nimbrel
