/*
 * Turns the socket's pieces into document text, carrying a trailing carriage return from one call
 * to the next, and provides the steps that make control characters visible and write the list to
 * disk.
 */
#include "core/finger/FingerReply.h"

#include "core/state/AppState.h"
#include "core/text/BodyText.h"
#include "platform/FailureReport.h"
#include "platform/FileReplace.h"
#include "platform/ProgramPaths.h"

namespace nimbrel {

// With "ab\r" incomplete and then "" complete, the first call returns "ab" and the second a single
// break.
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

// Clearing the flag leaves the object ready for another reply.
QString FingerReplyText::finish() {
    const bool held = m_heldReturn;
    m_heldReturn = false;
    return held ? QStringLiteral("\n") : QString();
}

QString visibleControls(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        const char16_t code = c.unicode();
        if (code < 0x20 && code != u'\n' && code != u'\t') {
            // The symbols follow the control codes in order, so an offset is enough; DEL lies
            // outside that run.
            c = QChar(char16_t(0x2400 + code));
        } else if (code == 0x7f) {
            c = QChar(char16_t(0x2421));
        }
    }
    return shown;
}

void SaveFingerText(const QString& programDirectory, const QString& documentText) {
    // Written beside the old file and renamed over it, so a failed write keeps the old list.
    const QString reason = replaceFile(joinPath(programDirectory, QStringLiteral("finger.txt")),
                                       (documentToCrlf(documentText) + CRLF).toLocal8Bit());
    // An empty reason means the file was replaced.
    if (!reason.isEmpty()) {
        throw RuntimeFailure(reason);
    }
}

}  // namespace nimbrel
