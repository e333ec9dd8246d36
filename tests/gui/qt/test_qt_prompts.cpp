#include "gui/qt/QtPrompts.h"
#include "tests/support/ModalAnswer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// A box opened while a dialog is in front belongs to that dialog: closing it must give the
// dialog the focus back, not the main window behind it, whose menu shortcuts would take the
// next keystrokes.
class TestQtPrompts : public QObject {
    Q_OBJECT
  private slots:
    void boxBelongsToTheActiveWindow_data();
    void boxBelongsToTheActiveWindow();
    void mainWindowServesWhenNothingIsActive();
};

void TestQtPrompts::boxBelongsToTheActiveWindow_data() {
    QTest::addColumn<bool>("modal");
    QTest::newRow("modeless dialog (nym wizard step)") << false;
    QTest::newRow("modal dialog") << true;
}

void TestQtPrompts::boxBelongsToTheActiveWindow() {
    QFETCH(bool, modal);
    QMainWindow mainWindow;
    mainWindow.show();
    QDialog dialog(&mainWindow);
    auto* field = new QLineEdit(&dialog);
    dialog.setModal(modal);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    QtPrompts prompts(&mainWindow);

    const QWidget* parent = nullptr;
    ModalAnswer answer([&](QDialog& box) {
        parent = box.parentWidget();
        qobject_cast<QMessageBox*>(&box)->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(prompts.messageBox(u"You need to provide a nym to continue."_s, u"Nym"_s,
                                PromptIcon::Stop, PromptButtons::Ok),
             PromptAnswer::Ok);

    QVERIFY(answer.answered());
    QCOMPARE(parent, &dialog);
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
    QCOMPARE(field->text(), u"abc"_s);
}

void TestQtPrompts::mainWindowServesWhenNothingIsActive() {
    QMainWindow mainWindow;
    QtPrompts prompts(&mainWindow);
    // Before the main window is shown (the first-run box), the box has no parent, so it opens
    // centred on the screen rather than at the hidden window's corner.
    {
        const QWidget* parent = &mainWindow;
        ModalAnswer answer([&](QDialog& box) {
            parent = box.parentWidget();
            box.reject();
        });
        prompts.messageBox(u"Nimbrel needs to be configured."_s, u"Nimbrel"_s,
                           PromptIcon::Information, PromptButtons::Ok);
        QVERIFY(answer.answered());
        QCOMPARE(parent, nullptr);
    }
    mainWindow.show();
    mainWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    const QWidget* parent = nullptr;
    ModalAnswer answer([&](QDialog& box) {
        parent = box.parentWidget();
        box.reject();
    });
    prompts.messageBox(u"text"_s, u"Nimbrel"_s, PromptIcon::None, PromptButtons::Ok);
    QVERIFY(answer.answered());
    QCOMPARE(parent, &mainWindow);
}

QTEST_MAIN(TestQtPrompts)
#include "test_qt_prompts.moc"
