/*
 * Checks how the multiple keys dialog turns typed user IDs into state.SelectedKeyIds. OK trims the
 * text and appends the user's own key when the message has PGPSelf checked, while Cancel writes
 * the word "null". The List button opens a second modal dialog, which ModalAnswer operates, and
 * the chosen key is added to the text box. The message is shared with the dialog, but its To:
 * address must not change.
 */
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/MultipleKeysDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/KeyListFixture.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The quotes are part of the value. The list is separated by spaces and this user ID contains
// some, so the quotes hold it together as one entry.
const QString OwnKey = u"\"Jane Doe <jane@example.org>\""_s;

struct MultipleKeysFixture {
    KeyListFixture keys;
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;

    MultipleKeysFixture() {
        state.ProgramDirectory = keys.path();
        state.OwnKeyId = OwnKey;
        // A value no test expects, so a dialog that fails to replace the old selection is noticed.
        state.SelectedKeyIds = u"earlier"_s;
        message.setToText(u"someone@example.com"_s);
    }
};

}  // namespace

class TestMultipleKeys : public QObject {
    Q_OBJECT
  private slots:
    void opensEmpty();
    void okHandsOnTheList_data();
    void okHandsOnTheList();
    void cancelGivesNull();
    void listAppendsTheChosenKey_data();
    void listAppendsTheChosenKey();
};

// The "earlier" selection in the state must not show up in the text box, which starts blank.
void TestMultipleKeys::opensEmpty() {
    MultipleKeysFixture f;
    MultipleKeysDialog dialog(f.state, f.message, f.prompts);

    QCOMPARE(dialog.windowTitle(), u"Encrypt with Multiple Keys"_s);
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(),
             u"You've elected to encrypt your message with multiple keys.  Use the List button to "
             "select keys or type each full or partial user ID, seperated by a space."_s);
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->text(), QString());
    QCOMPARE(control<QPushButton>(dialog, "Command3")->text(), u"List"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), u"OK"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command2")->text(), u"Cancel"_s);
}

void TestMultipleKeys::okHandsOnTheList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("encryptToSelf");
    QTest::addColumn<QString>("selectedKeyIds");
    QTest::newRow("typed IDs") << u"bob alice"_s << false << u"bob alice"_s;
    QTest::newRow("outer blanks removed") << u"  bob alice  "_s << false << u"bob alice"_s;
    // "bob" and the own key are joined by one space. The next row has no typed text and must give
    // the key without a leading space.
    QTest::newRow("own key appended") << u"bob"_s << true << u"bob "_s + OwnKey;
    QTest::newRow("only the own key") << QString() << true << OwnKey;
    // OK on an empty box gives an empty string, which stays distinct from the "null" that Cancel
    // leaves.
    QTest::newRow("empty") << QString() << false << QString();
}

void TestMultipleKeys::okHandsOnTheList() {
    QFETCH(QString, typed);
    QFETCH(bool, encryptToSelf);
    QFETCH(QString, selectedKeyIds);
    MultipleKeysFixture f;
    f.message.setChecked(u"PGPSelf"_s, encryptToSelf);
    MultipleKeysDialog dialog(f.state, f.message, f.prompts);
    dialog.show();

    control<QLineEdit>(dialog, "Text1")->setText(typed);
    press(dialog, "Command1");

    QCOMPARE(f.state.SelectedKeyIds, selectedKeyIds);
    // The IDs are for PGP; To: keeps its address.
    QCOMPARE(f.message.toText(), u"someone@example.com"_s);
    QVERIFY(!dialog.isVisible());
}

// The expected value is the four-letter text "null", not a null QString. Code reading
// SelectedKeyIds has to compare against that word to recognise Cancel.
void TestMultipleKeys::cancelGivesNull() {
    MultipleKeysFixture f;
    MultipleKeysDialog dialog(f.state, f.message, f.prompts);
    dialog.show();
    control<QLineEdit>(dialog, "Text1")->setText(u"bob"_s);

    press(dialog, "Command2");

    QCOMPARE(f.state.SelectedKeyIds, u"null"_s);
    QCOMPARE(f.message.toText(), u"someone@example.com"_s);
    QVERIFY(!dialog.isVisible());
}

// Text1 holds "alice" beforehand, so each result shows the old text, one space and the quoted user
// ID. Row 1 is Bob Roe; with -1 the selection is left alone and gives Jane Doe.
void TestMultipleKeys::listAppendsTheChosenKey_data() {
    QTest::addColumn<int>("row");  // -1: OK on the selection the chooser opens with
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("chosen key") << 1 << u"Command1"_s << u"alice \"Bob Roe <bob@example.com>\""_s;
    QTest::newRow("first user ID as it opens")
        << -1 << u"Command1"_s << u"alice \"Jane Doe <jane@example.org>\""_s;
    // A row is selected before Cancel, so a selection by itself must not reach the text box.
    QTest::newRow("cancelled") << 1 << u"Command2"_s << u"alice"_s;
}

void TestMultipleKeys::listAppendsTheChosenKey() {
    QFETCH(int, row);
    QFETCH(QString, button);
    QFETCH(QString, text);
    MultipleKeysFixture f;
    MultipleKeysDialog dialog(f.state, f.message, f.prompts);
    dialog.show();
    control<QLineEdit>(dialog, "Text1")->setText(u"alice"_s);

    // The label is expected to be empty, so this starts with other text. An empty start would pass
    // even if the label was never read.
    QString firstLine = u"not shown"_s;
    QString secondLine;
    // Has to be in place before List is pressed, because the chooser is modal and the press
    // doesn't return until it is closed. The lambda fills the locals above by reference.
    ModalAnswer chooser([&](QDialog& shown) {
        firstLine = control<QLabel>(shown, "Label2")->text();
        secondLine = control<QLabel>(shown, "Label1")->text();
        if (row >= 0) {
            control<QListWidget>(shown, "List1")->setCurrentRow(row);
        }
        press(shown, button.toLatin1().constData());
    });
    press(dialog, "Command3");

    QVERIFY(chooser.answered());
    QCOMPARE(firstLine, QString());
    QCOMPARE(secondLine, u"Select the User ID to encrypt the message with."_s);
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->text(), text);
    // Closing the chooser, by either button, must leave the first dialog open for more IDs.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestMultipleKeys)
#include "test_multiple_keys_dialog.moc"
