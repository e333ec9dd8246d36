#include "gui/qt/ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <map>

namespace nimbrel {

namespace {

// Title bars and task lists draw it at 64 pixels at most. On X11 every size offered is decoded
// and handed to the window manager when the window is shown; the larger ones come from the
// installed icon theme, which the desktop entry names.
constexpr std::array<int, 6> DrawnSizes = {16, 22, 24, 32, 48, 64};

// The drawings are decoded when a size is first asked for, not when the icon is made: a
// platform that never draws the window icon decodes none of them.
class ProgramIconEngine : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const int wanted = std::max(size.width(), size.height());
        const auto fitting = std::find_if(DrawnSizes.begin(), DrawnSizes.end(),
                                          [wanted](int drawn) { return drawn >= wanted; });
        const int drawn = fitting == DrawnSizes.end() ? DrawnSizes.back() : *fitting;
        auto [at, isNew] = m_decoded.try_emplace(drawn);
        if (isNew) {
            at->second = QPixmap(QStringLiteral(":/icons/nimbrel-%1.png").arg(drawn));
        }
        const QPixmap& picture = at->second;
        return picture.width() > size.width() || picture.height() > size.height()
                   ? picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   : picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        QList<QSize> sizes;
        for (const int drawn : DrawnSizes) {
            sizes.append(QSize(drawn, drawn));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("NimbrelProgramIcon"); }

  private:
    std::map<int, QPixmap> m_decoded;
};

}  // namespace

QIcon programIcon() {
    return QIcon(new ProgramIconEngine);  // the icon owns its engine
}

}  // namespace nimbrel
