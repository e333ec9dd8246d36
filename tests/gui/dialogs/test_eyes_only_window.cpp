/*
 * Checks that a window for confidential text shows it read-only, gives no way to select or copy
 * it, and empties its text box on closing. One test sends the usual keys to a shown window, and
 * the other runs it modally and closes it by its button.
 */
#include "gui/dialogs/EyesOnlyWindow.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WidgetLookup.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestEyesOnlyWindow : public QObject {
    Q_OBJECT
  private slots:
    void showsTheTextAndOffersNoCopy();
    void closingClearsTheText();
};

namespace {

const QString Secret = u"Burn after reading.\nThe key is under the mat.\n"_s;

}  // namespace

void TestEyesOnlyWindow::showsTheTextAndOffersNoCopy() {
    EyesOnlyWindow window(Secret);
    auto* text = control<QPlainTextEdit>(window, "Text1");
    QCOMPARE(text->toPlainText(), Secret);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->contextMenuPolicy(), Qt::NoContextMenu);

    // A known text on the clipboard makes a copy that got through visible.
    QGuiApplication::clipboard()->setText(u"before"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    text->setFocus();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+Insert is a second shortcut for copying, so it is tried besides Ctrl+C.
    QTest::keyClick(text, Qt::Key_Insert, Qt::ControlModifier);
    QVERIFY(!text->textCursor().hasSelection());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
}

void TestEyesOnlyWindow::closingClearsTheText() {
    EyesOnlyWindow window(Secret);
    auto* text = control<QPlainTextEdit>(window, "Text1");
    ModalAnswer close([&](QDialog& shown) {
        QCOMPARE(control<QPlainTextEdit>(shown, "Text1")->toPlainText(), Secret);
        QTest::mouseClick(control<QPushButton>(shown, "Command1"), Qt::LeftButton);
    });
    // Blocks until the handler clicks the button. The window is a local that outlives the call, so
    // the text pointer can still be read afterwards.
    window.exec();
    QVERIFY(close.answered());
    QCOMPARE(text->toPlainText(), QString());
}

QTEST_MAIN(TestEyesOnlyWindow)
#include "test_eyes_only_window.moc"
