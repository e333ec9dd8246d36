#include "gui/qt/QtClipboard.h"

#include "core/text/BodyText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nimbrel {

void QtClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

// The message keeps CR LF line ends, but text on the X clipboard ends its lines in LF alone: a
// program that pastes CR LF takes each CR for a line break of its own (Thunderbird's plain-text
// composer doubles every line).
void QtClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(crlfToDocument(text));
}

QString QtClipboard::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

}  // namespace nimbrel
