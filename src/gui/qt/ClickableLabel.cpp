/*
 * Emits clicked() when the left button is released inside the label; releasing it outside emits
 * nothing.
 */
#include "gui/qt/ClickableLabel.h"

#include <QMouseEvent>

namespace nimbrel {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

}  // namespace nimbrel
