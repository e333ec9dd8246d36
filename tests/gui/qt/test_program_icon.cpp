#include "gui/qt/ProgramIcon.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace nimbrel;

// The windows carry the program's own icon at every size a desktop asks for, not the generic
// one: each size is drawn, with the envelope in the middle and a clear margin round it.
class TestProgramIcon : public QObject {
    Q_OBJECT
  private slots:
    void drawnAtTheUsualSizes_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 32, 64}) {
            QTest::addRow("%d px", size) << size;
        }
        // Between two drawings: the larger one, scaled down.
        for (const int size : {20, 40}) {
            QTest::addRow("%d px, scaled", size) << size;
        }
    }

    void drawnAtTheUsualSizes() {
        QFETCH(int, size);
        const QIcon icon = programIcon();
        QCOMPARE(icon.availableSizes().contains(QSize(size, size)), size % 16 == 0);
        const QImage image = icon.pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(qAlpha(image.pixel(size / 2, size * 3 / 4)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
};

QTEST_MAIN(TestProgramIcon)
#include "test_program_icon.moc"
