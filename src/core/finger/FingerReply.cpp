#include "core/finger/FingerReply.h"

#include "core/state/AppState.h"
#include "core/text/BodyText.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QSaveFile>

namespace nimbrel {

QString FingerReplyText::add(const QString& text, bool lineComplete) {
    QString piece = m_heldReturn ? QLatin1Char('\r') + text : text;
    m_heldReturn = false;
    if (lineComplete) {
        piece += QLatin1Char('\n');
    } else if (piece.endsWith(QLatin1Char('\r'))) {
        piece.chop(1);
        m_heldReturn = true;
    }
    return crlfToDocument(piece);
}

QString FingerReplyText::finish() {
    const bool held = m_heldReturn;
    m_heldReturn = false;
    return held ? QStringLiteral("\n") : QString();
}

void SaveFingerText(const QString& programDirectory, const QString& documentText) {
    // Written beside the old file and renamed over it, so a failed write keeps the old list.
    QSaveFile file(joinPath(programDirectory, QStringLiteral("finger.txt")));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write((documentToCrlf(documentText) + CRLF).toLocal8Bit()) < 0 || !file.commit()) {
        throw RuntimeFailure(file.errorString());
    }
}

}  // namespace nimbrel
