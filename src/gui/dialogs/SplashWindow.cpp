/*
 * Draws the start-up picture in code and shows it in a small window with a title bar. The
 * constructor asks splashPicture for a pixmap made at the primary screen's pixel ratio, puts it in
 * a label that fills the window, fixes the window at the picture's size and then centres it.
 * Drawing and layout share PictureSize, so the picture and its window keep the same measure.
 */
#include "gui/dialogs/SplashWindow.h"

#include "core/state/ProgramConstants.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

constexpr QSize PictureSize{360, 180};

// The picture is drawn rather than shipped, so it is sharp at any screen resolution.
QPixmap splashPicture(qreal pixelRatio) {
    // The pixmap is allocated in physical pixels: a ratio of 2 gives 720 by 360. Setting the ratio
    // before the painter starts lets all the drawing below use the 360 by 180 logical coordinates.
    QPixmap picture(PictureSize * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(PictureSize));

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(0x10, 0x24, 0x48));
    sky.setColorAt(1, QColor(0x2c, 0x5a, 0x8c));
    painter.fillRect(area, sky);

    // A sealed envelope at the left.
    const QRectF envelope(28, 58, 84, 56);
    painter.setPen(QPen(QColor(0xf0, 0xf0, 0xe8), 2));
    painter.setBrush(QColor(0xe0, 0xe4, 0xd8));
    painter.drawRect(envelope);
    // Two lines from the top corners meet at the envelope's centre, (70, 86), and form the flap;
    // the seal is drawn last to cover their meeting point.
    painter.drawLine(envelope.topLeft(), envelope.center());
    painter.drawLine(envelope.topRight(), envelope.center());
    painter.setBrush(QColor(0xa8, 0x20, 0x20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(envelope.center(), 9, 9);

    // Text is drawn with the pen, which the seal set to NoPen, so it must be set again here.
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPixelSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRectF(130, 40, 220, 50), Qt::AlignLeft | Qt::AlignVCenter,
                     ProgramVersionTitle());
    QFont subtitle = title;
    subtitle.setPixelSize(13);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.drawText(QRectF(132, 92, 220, 40), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("Private and anonymous e-mail"));
    return picture;
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // CustomizeWindowHint drops the default window decorations, which leaves the title bar without
    // the usual buttons.
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Loading Nimbrel..."));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    picture->setPixmap(splashPicture(screen != nullptr ? screen->devicePixelRatio() : 1.0));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    setFixedSize(PictureSize);
    if (screen != nullptr) {
        // The fixed size must be set first, as rect() supplies half the window's size here. In an
        // available area of 1920 by 1040 at the origin, (959, 519) minus (179, 89) puts the corner
        // at (780, 430).
        move(screen->availableGeometry().center() - rect().center());
    }
}

}  // namespace nimbrel
