#include "core/mail/SignatureFiles.h"

#include "core/state/AppState.h"
#include "core/text/BodyText.h"
#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"

#include <QFile>
#include <QSaveFile>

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
    QSaveFile file(text.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileText.toLocal8Bit()) < 0 ||
        !file.commit()) {
        throw RuntimeFailure(file.errorString());
    }
    return true;
}

}  // namespace nimbrel
