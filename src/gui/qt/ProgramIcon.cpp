#include "gui/qt/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace nimbrel {

namespace {

QPixmap envelope(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    const QRectF body(1 * unit, 3.5 * unit, 14 * unit, 9.5 * unit);
    painter.setPen(QPen(QColor(0x2b, 0x3a, 0x55), std::max(1.0, unit * 0.8)));
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRoundedRect(body, unit, unit);
    // The flap, folded down to the seal.
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(body.center().x(), body.top() + 5.5 * unit);
    flap.lineTo(body.topRight());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);
    // The wax seal.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xb0, 0x1e, 0x2d));
    painter.drawEllipse(QPointF(body.center().x(), body.top() + 5.5 * unit), 2.2 * unit,
                        2.2 * unit);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(envelope(size));
    }
    return icon;
}

}  // namespace nimbrel
