/*
 * Tests the pause window, which blocks its caller in ShowOs2Pause() until Resume is clicked.
 * ModalAnswer must be set up before that call, since its handler has to act while the call is
 * blocked.
 */
#include "gui/dialogs/PauseDialog.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestOs2Pause : public QObject {
    Q_OBJECT
  private slots:
    void showsItsText();
    void resumeHidesTheWindowForTheNextRun();
    void onlyResumeEndsThePause();
};

void TestOs2Pause::showsItsText() {
    PauseDialog pause;
    QCOMPARE(pause.windowTitle(), u"OS/2 Pause"_s);
    QCOMPARE(control<QLabel>(pause, "Label1")->text(),
             u"Pausing Nimbrel until PGP completes current activity.  Click the Resume button to "
             "continue when processing in the DOS box is complete."_s);
    QCOMPARE(control<QPushButton>(pause, "Command1")->text(), u"Resume"_s);
}

void TestOs2Pause::resumeHidesTheWindowForTheNextRun() {
    QWidget owner;
    // The QPointer turns null if the window is deleted, so destruction on Resume is reported by a
    // check and not by using a dead pointer.
    QPointer<PauseDialog> pause = new PauseDialog(&owner);
    // The second pass shows that the same window can be opened again after Resume hid it.
    for (int run = 1; run <= 2; ++run) {
        bool modalWhileShown = false;
        ModalAnswer resume([&](QDialog& shown) {
            modalWhileShown = &shown == pause.data() && shown.isVisible() && shown.isModal();
            QTest::mouseClick(control<QPushButton>(shown, "Command1"), Qt::LeftButton);
        });
        pause->ShowOs2Pause();
        QVERIFY(resume.answered());
        QVERIFY(modalWhileShown);
        QVERIFY2(!pause.isNull(), "Resume destroyed the window");
        QVERIFY(!pause->isVisible());
    }
}

void TestOs2Pause::onlyResumeEndsThePause() {
    PauseDialog pause;
    bool openAfterEscape = false;
    ModalAnswer answer([&](QDialog& shown) {
        QTest::keyClick(&shown, Qt::Key_Escape);
        shown.close();
        // Recorded inside the handler, after Escape and close(). Once ShowOs2Pause() returns, the
        // window is hidden and the difference can no longer be seen.
        openAfterEscape = shown.isVisible();
        QTest::mouseClick(control<QPushButton>(shown, "Command1"), Qt::LeftButton);
    });
    pause.ShowOs2Pause();
    QVERIFY(answer.answered());
    QVERIFY(openAfterEscape);
    QVERIFY(!pause.isVisible());
}

QTEST_MAIN(TestOs2Pause)
#include "test_pause_dialog.moc"
