// Where the program's dialogs open: centred on the main window, in the middle of the screen
// while the main window is not shown yet, and always wholly on the screen.

#include "gui/dialogs/PauseDialog.h"

#include <QScreen>
#include <QTest>

using namespace nimbrel;

// PauseDialog stands in for the program's dialogs. The checks compare frame geometry, so the title
// bar and borders count as part of the window.
class TestDialogPlacement : public QObject {
    Q_OBJECT
  private slots:
    void opensCentredOnTheMainWindow_data();
    void opensCentredOnTheMainWindow();
};

void TestDialogPlacement::opensCentredOnTheMainWindow_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<int>("dialogWidth");
    QTest::newRow("main window right of the middle") << QRect(600, 300, 500, 400) << true << 300;
    // The window's centre is at x 499, so a dialog 700 wide starts near x 149, left of its parent.
    QTest::newRow("dialog wider than the main window") << QRect(300, 200, 400, 300) << true << 700;
    QTest::newRow("main window not shown yet") << QRect(0, 0, 800, 600) << false << 300;
    // Centred on x 1179, a dialog 600 wide would reach about x 1479, so a screen ending before
    // that forces it back to the left.
    QTest::newRow("main window at the right edge") << QRect(1080, 0, 200, 200) << true << 600;
}

void TestDialogPlacement::opensCentredOnTheMainWindow() {
    QFETCH(QRect, window);
    QFETCH(bool, windowShown);
    QFETCH(int, dialogWidth);
    QWidget mainWindow;
    mainWindow.setGeometry(window);
    if (windowShown) {
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    }
    PauseDialog dialog(&mainWindow);
    // Sized before it is shown, so the placement works with the final width.
    dialog.resize(dialogWidth, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QRect area = dialog.screen()->availableGeometry();
    const QRect frame = dialog.frameGeometry();
    QVERIFY2(area.contains(frame),
             qPrintable(QStringLiteral("%1,%2").arg(frame.x()).arg(frame.y())));
    // The rectangle to be centred on: the shown main window, or the usable screen area when there
    // is none.
    const QRect around = windowShown ? mainWindow.frameGeometry() : area;
    // Centred where the screen leaves room for it.
    const bool roomLeft = around.center().x() - frame.width() / 2 >= area.left();
    const bool roomRight = around.center().x() + frame.width() / 2 <= area.right();
    if (roomLeft && roomRight) {
        // One pixel of tolerance covers the rounding when an odd size is halved.
        QVERIFY(qAbs(frame.center().x() - around.center().x()) <= 1);
    }
    // A dialog that would stick out above the screen may sit at its top edge instead.
    QVERIFY(qAbs(frame.center().y() - around.center().y()) <= 1 || frame.top() == area.top());
}

QTEST_MAIN(TestDialogPlacement)
#include "test_dialog_placement.moc"
