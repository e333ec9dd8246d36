/*
 * Drives AdvancedRemailerOptionsDialog through its widgets and checks what ends up in AppState.
 * The checks set in a PlainMessage decide which of the three text boxes are open for editing, and
 * AppState holds the texts that the boxes start from and that OK writes back. A shared fixture
 * supplies both, and it has to outlive the dialogs built on it. Tests that look at a later opening
 * build a second dialog on the same fixture, so they see what the first one left behind.
 */
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/AdvancedRemailerOptionsDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Caption expected in a box whose option is unchecked. It is display text only, so it must not
// turn up in AppState after OK.
const QString NotSelected = u"Option not selected"_s;

// Fills the three stored texts whatever the checks are, so a test can tell a text that is hidden
// because its option is off from one that was lost.
struct AdvancedOptionsFixture {
    AppState state;
    PlainMessage message;

    AdvancedOptionsFixture(bool latent, bool subject, bool cutmarks) {
        check(latent, subject, cutmarks);
        state.LatentTime = u"+12:00"_s;
        state.Cutmarks = u"-cut-"_s;
        state.ReplacementSubject = u"earlier subject"_s;
    }
    // Can be called again between two dialogs to change the options while the stored texts stay as
    // they are. The subject flag goes to the item named RemailersHash.
    void check(bool latent, bool subject, bool cutmarks) {
        message.setChecked(u"RemailersLatent"_s, latent);
        message.setChecked(u"RemailersHash"_s, subject);
        message.setChecked(u"RemailersCut"_s, cutmarks);
    }
};

// The names passed in are Text1 for the latent time, Text2 for the subject and Text3 for the
// cutmarks.
QLineEdit* box(const AdvancedRemailerOptionsDialog& dialog, const char* name) {
    return control<QLineEdit>(dialog, name);
}

}  // namespace

class TestAdvancedOptions : public QObject {
    Q_OBJECT
  private slots:
    void showsItsTexts();
    void opensTheCheckedOptions_data();
    void opensTheCheckedOptions();
    void okStoresTheEnabledBoxes();
    void okRefusesALatentTimeRemailersDoNotRead();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
};

void TestAdvancedOptions::showsItsTexts() {
    AdvancedOptionsFixture f(true, true, true);
    AdvancedRemailerOptionsDialog dialog(f.state, f.message);
    QCOMPARE(dialog.windowTitle(), u"Advanced Remailer Options"_s);
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(), u"Latent time:"_s);
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(), u"Subject:"_s);
    QCOMPARE(control<QLabel>(dialog, "Label3")->text(), u"Cutmarks:"_s);
    QCOMPARE(control<QLabel>(dialog, "Label6")->text(),
             u"Any line starting with these characters (and all subsequent lines) will be "
             "stripped from the message.  This is handy for removing sigs.  Don't use '--' if you "
             "are sending encrypted PGP text."_s);
    QCOMPARE(control<QPushButton>(dialog, "Command5")->text(), u"OK"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command4")->text(), u"Cancel"_s);
}

// Each row gives three option checks, then the text and the enabled state expected of each box.
// Both lists follow the box order, because the test pairs them by index.
void TestAdvancedOptions::opensTheCheckedOptions_data() {
    QTest::addColumn<bool>("latent");
    QTest::addColumn<bool>("subject");
    QTest::addColumn<bool>("cutmarks");
    QTest::addColumn<QStringList>("texts");  // Text1, Text2, Text3
    QTest::addColumn<QList<bool>>("enabled");
    // The earlier replacement subject is never shown again.
    QTest::newRow("all three") << true << true << true << QStringList{u"+12:00"_s, {}, u"-cut-"_s}
                               << QList<bool>{true, true, true};
    // With only the first option on, Text1 shows the stored +12:00, while the other two show the
    // caption although AppState holds a subject and cutmarks for them.
    QTest::newRow("only latent time")
        << true << false << false << QStringList{u"+12:00"_s, NotSelected, NotSelected}
        << QList<bool>{true, false, false};
    QTest::newRow("subject and cutmarks")
        << false << true << true << QStringList{NotSelected, {}, u"-cut-"_s}
        << QList<bool>{false, true, true};
}

void TestAdvancedOptions::opensTheCheckedOptions() {
    QFETCH(bool, latent);
    QFETCH(bool, subject);
    QFETCH(bool, cutmarks);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, enabled);
    AdvancedOptionsFixture f(latent, subject, cutmarks);

    AdvancedRemailerOptionsDialog dialog(f.state, f.message);

    // Same order as the lists in the data rows. Entry i of texts and of enabled belongs to box i.
    const QList<QLineEdit*> boxes{box(dialog, "Text1"), box(dialog, "Text2"), box(dialog, "Text3")};
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes.at(i)->text(), texts.at(i));
        QCOMPARE(boxes.at(i)->isEnabled(), enabled.at(i));
    }
}

// A greyed box's caption is never a value: the option checked later still has its own text.
void TestAdvancedOptions::okStoresTheEnabledBoxes() {
    // Only the latent time is on, so Text2 and Text3 hold the caption when OK is pressed.
    AdvancedOptionsFixture f(true, false, false);
    {
        // The inner scope ends this dialog before the state is read and before another one is
        // opened on the same fixture.
        AdvancedRemailerOptionsDialog dialog(f.state, f.message);
        dialog.show();
        box(dialog, "Text1")->setText(u"17:00"_s);
        press(dialog, "Command5");
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(f.state.LatentTime, u"17:00"_s);
    // Both greyed boxes showed "Option not selected" at OK, yet the stored subject and cutmarks
    // are the ones the fixture put there.
    QCOMPARE(f.state.ReplacementSubject, u"earlier subject"_s);
    QCOMPARE(f.state.Cutmarks, u"-cut-"_s);

    // The stored text comes back once the option is checked.
    f.check(true, false, true);
    AdvancedRemailerOptionsDialog next(f.state, f.message);
    QCOMPARE(box(next, "Text3")->text(), u"-cut-"_s);
    QVERIFY(box(next, "Text3")->isEnabled());
}

// The dialog stays open with the reason under the box and the text selected for typing over;
// once the time is one remailers read, OK takes it. A greyed box is not checked.
void TestAdvancedOptions::okRefusesALatentTimeRemailersDoNotRead() {
    // Subject is on as well, so the test can show that a refused latent time also holds back a
    // valid entry in another box.
    AdvancedOptionsFixture f(true, true, false);
    AdvancedRemailerOptionsDialog dialog(f.state, f.message);
    dialog.show();
    QLabel* refusal = control<QLabel>(dialog, "LatentTimeRefusal");
    QVERIFY(!refusal->isVisible());
    box(dialog, "Text1")->setText(u"tomorrow"_s);
    box(dialog, "Text2")->setText(u"new subject"_s);
    press(dialog, "Command5");
    QVERIFY(dialog.isVisible());
    QVERIFY(refusal->isVisible());
    // Only the start of the reason is compared. It has to quote the rejected entry, and whatever
    // follows that sentence is left open.
    QVERIFY2(refusal->text().startsWith(u"Latent time \"tomorrow\" is not one that remailers "
                                        "read."_s),
             qPrintable(refusal->text()));
    QCOMPARE(box(dialog, "Text1")->selectedText(), u"tomorrow"_s);
    // A refused OK stores nothing at all: "new subject" was acceptable, but it stays out of the
    // state until the latent time passes too.
    QCOMPARE(f.state.LatentTime, u"+12:00"_s);
    QCOMPARE(f.state.ReplacementSubject, u"earlier subject"_s);

    // Only the time is corrected. Text2 still holds "new subject" from before the refusal, and
    // this second OK stores both.
    box(dialog, "Text1")->setText(u"+2:30r"_s);
    press(dialog, "Command5");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.state.LatentTime, u"+2:30r"_s);
    QCOMPARE(f.state.ReplacementSubject, u"new subject"_s);
}

// The two rows run the same checks for the two ways of leaving the dialog, the Cancel button and
// the Escape key.
void TestAdvancedOptions::cancelChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// No cancel marker takes the place of a value: the next opening shows the latent time as it was.
void TestAdvancedOptions::cancelChangesNothing() {
    QFETCH(bool, escape);
    AdvancedOptionsFixture f(true, true, true);
    {
        AdvancedRemailerOptionsDialog dialog(f.state, f.message);
        dialog.show();
        // All three boxes are edited, so each comparison after the cancel would fail if its field
        // had been written.
        box(dialog, "Text1")->setText(u"17:00"_s);
        box(dialog, "Text2")->setText(u"new subject"_s);
        box(dialog, "Text3")->setText(u"==="_s);
        cancel(dialog, "Command4", escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(f.state.LatentTime, u"+12:00"_s);
    QCOMPARE(f.state.ReplacementSubject, u"earlier subject"_s);
    QCOMPARE(f.state.Cutmarks, u"-cut-"_s);

    // A new dialog reads the state again, which shows that the cancelled 17:00 is not carried over
    // to the next opening.
    AdvancedRemailerOptionsDialog next(f.state, f.message);
    QCOMPARE(box(next, "Text1")->text(), u"+12:00"_s);
}

QTEST_MAIN(TestAdvancedOptions)
#include "test_advanced_remailer_options_dialog.moc"
