/*
 * Tests the remailer chain editor: the user picks remailers from List1, List2 collects them in
 * order, and OK hands the result to AppState. The fixture fills the message's selector, from which
 * the dialog takes its offer, so the selector must be filled before the dialog is built. Most
 * picks and removals are written as short text steps that runSteps turns into clicks and key
 * presses. The tests then read the chain together with ChainCount, which says how many entries
 * count: after Cancel the old entries are still in the list while the count is 0.
 */
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/ChainEditorDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/WidgetLookup.h"

#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A selector entry is one padded line with the name, latency and up time in columns, which is why
// the lists need a fixed-width font. The chain keeps the whole line, not just the address.
const QString Alpha = u"alpha@example.org                 ****  99.9%"_s;
const QString Beta = u"beta@example.net                  ++    87.0%"_s;
const QString DateLine = u" Last Updated - 3/14/96 - 9:30 AM"_s;

struct ChainFixture {
    AppState state;
    PlainMessage message;

    explicit ChainFixture(const QStringList& remailers = {Alpha, Beta}) {
        state.Label9 = DateLine;
        fillSelector(remailers);
    }
    // Puts the two fixed entries before the remailers, as the editor has to leave them out. With
    // Alpha and Beta the selector holds four entries, and row 0 of List1 is the selector's third.
    // Clearing first allows the list to be replaced between two dialogs.
    void fillSelector(const QStringList& remailers) {
        message.clearSelector();
        for (const QString& entry : QStringList{u"none"_s, u"chain"_s} + remailers) {
            message.addSelectorItem(entry);
        }
    }
};

QListWidget* list(const ChainEditorDialog& dialog, const char* name) {
    return control<QListWidget>(dialog, name);
}

// Reads the texts from top to bottom. For List2 that is the order in which the mail passes through
// the remailers.
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.append(list->item(row)->text());
    }
    return texts;
}

// Runs steps such as "pick 0", "key 1 Return", "select 1", "remove", "clear" on a shown chain
// editor; "key N K" makes entry N the current one and presses key K in the list.
void runSteps(const ChainEditorDialog& dialog, const QStringList& steps) {
    for (const QString& step : steps) {
        const QStringList words = step.split(u' ');
        if (words.first() == u"pick"_s) {
            clickEntry(dialog, "List1", words.at(1).toInt());
        } else if (words.first() == u"key"_s) {
            QListWidget* remailers = list(dialog, "List1");
            remailers->setCurrentRow(words.at(1).toInt());
            // The word "Space" selects the space bar and other words give Return, so a misspelt
            // key name in a step would quietly test Return.
            QTest::keyClick(remailers, words.at(2) == u"Space"_s ? Qt::Key_Space : Qt::Key_Return);
        } else if (words.first() == u"select"_s) {
            // Marks a hop in the chain without a click. "remove" then acts on this selection, so
            // "select" has to come before it.
            list(dialog, "List2")->item(words.at(1).toInt())->setSelected(true);
        } else if (words.first() == u"remove"_s) {
            press(dialog, "Command4");
        } else {
            // Reached by "clear", but also by a step word that is not known, so a typing error in
            // a step empties the chain.
            press(dialog, "Command5");
        }
    }
}

}  // namespace

class TestChainEditor : public QObject {
    Q_OBJECT
  private slots:
    void opensWithTheSelectorsRemailers();
    void okHandsOnTheChainedOrder_data();
    void okHandsOnTheChainedOrder();
    void cancelLeavesNoChain_data();
    void cancelLeavesNoChain();
    void eachOpeningStartsAfresh();
};

void TestChainEditor::opensWithTheSelectorsRemailers() {
    ChainFixture f;
    ChainEditorDialog dialog(f.state, f.message);

    QCOMPARE(dialog.windowTitle(), u"Remailer Chain"_s);
    QCOMPARE(entries(list(dialog, "List1")), (QStringList{Alpha, Beta}));
    QVERIFY(entries(list(dialog, "List2")).isEmpty());
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(), DateLine);
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(),
             u"You've elected to send your e-mail through a series of remailers.  Click on the "
             "remailers in the order you want them to be chained (first to last)."_s);
    QCOMPARE(control<QLabel>(dialog, "Label3")->text(), u"name"_s);
    QCOMPARE(control<QLabel>(dialog, "Label4")->text(), u"latency"_s);
    QCOMPARE(control<QLabel>(dialog, "Label5")->text(), u"up time"_s);
    QCOMPARE(control<QLabel>(dialog, "Label6")->text(), u"Chained order"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command5")->text(), u"Clear All"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command4")->text(), u"Remove"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), u"OK"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command2")->text(), u"Cancel"_s);
    QVERIFY(QFontInfo(list(dialog, "List1")->font()).fixedPitch());
    QVERIFY(QFontInfo(list(dialog, "List2")->font()).fixedPitch());

    // With only the fixed entries there is nothing to offer.
    ChainFixture bare(QStringList{});
    ChainEditorDialog empty(bare.state, bare.message);
    QCOMPARE(list(empty, "List1")->count(), 0);
}

void TestChainEditor::okHandsOnTheChainedOrder_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("chain");
    QTest::newRow("in click order")
        << QStringList{u"pick 1"_s, u"pick 0"_s} << QStringList{Beta, Alpha};
    // A picked remailer stays in List1 and may be used again, so three picks give three hops.
    QTest::newRow("same remailer three times")
        << QStringList{u"pick 0"_s, u"pick 0"_s, u"pick 0"_s} << QStringList{Alpha, Alpha, Alpha};
    // The picks build Alpha, Beta, Alpha. Row 1 is Beta, and removing it leaves Alpha, Alpha with
    // the remaining order intact.
    QTest::newRow("remove the selected hop")
        << QStringList{u"pick 0"_s, u"pick 1"_s, u"pick 0"_s, u"select 1"_s, u"remove"_s}
        << QStringList{Alpha, Alpha};
    // With nothing selected, Remove must do nothing, and in particular must not fall back on the
    // last hop.
    QTest::newRow("remove without a selection")
        << QStringList{u"pick 0"_s, u"pick 1"_s, u"remove"_s} << QStringList{Alpha, Beta};
    QTest::newRow("clear all") << QStringList{u"pick 0"_s, u"pick 1"_s, u"clear"_s}
                               << QStringList{};
    QTest::newRow("nothing picked") << QStringList{} << QStringList{};
    QTest::newRow("from the keyboard")
        << QStringList{u"key 1 Return"_s, u"key 0 Space"_s} << QStringList{Beta, Alpha};
}

void TestChainEditor::okHandsOnTheChainedOrder() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, chain);
    ChainFixture f;
    // The old chain has four hops, more than any row produces, so a count left over from it would
    // be noticed.
    f.state.Chain = {u"old1"_s, u"old2"_s, u"old3"_s, u"old4"_s};
    f.state.ChainCount = 4;
    ChainEditorDialog dialog(f.state, f.message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    runSteps(dialog, steps);
    // The list is compared before OK as well, which tells a mistake in picking from one in handing
    // the chain on.
    QCOMPARE(entries(list(dialog, "List2")), chain);
    press(dialog, "Command1");

    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.state.ChainCount, chain.size());
    // Only the first ChainCount entries are compared, because that count decides how much of the
    // list is in use. When nothing was picked, both sides are empty.
    QCOMPARE(f.state.Chain.mid(0, f.state.ChainCount), chain);
}

void TestChainEditor::cancelLeavesNoChain_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestChainEditor::cancelLeavesNoChain() {
    QFETCH(bool, escape);
    ChainFixture f;
    f.state.Chain = {Beta, Alpha};
    f.state.ChainCount = 2;
    ChainEditorDialog dialog(f.state, f.message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // One hop is picked before cancelling, so the test also shows that an unfinished choice is not
    // handed on.
    runSteps(dialog, {u"pick 0"_s});

    cancel(dialog, "Command2", escape);

    QVERIFY(!dialog.isVisible());
    // Cancel does not bring back the earlier chain of two hops. It sets the count to 0, so no
    // chain is in effect, and leaves the entries themselves untouched.
    QCOMPARE(f.state.ChainCount, 0);
    QCOMPARE(f.state.Chain, (QStringList{Beta, Alpha}));
}

void TestChainEditor::eachOpeningStartsAfresh() {
    ChainFixture f;
    {
        ChainEditorDialog first(f.state, f.message);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        runSteps(first, {u"pick 0"_s, u"pick 1"_s});
        press(first, "Command1");
    }
    // The first chain was really accepted, so the empty List2 further down can't be explained by a
    // failed OK.
    QCOMPARE(f.state.ChainCount, 2);

    const QString gamma = u"gamma@example.com"_s;
    // The selector now offers one other remailer. The second dialog must show that one alone,
    // which rules out a List1 kept from the first opening.
    f.fillSelector({gamma});
    ChainEditorDialog second(f.state, f.message);
    // The state still holds the accepted chain of two, yet the editor does not load it: the user
    // builds the order anew each time.
    QVERIFY(entries(list(second, "List2")).isEmpty());
    QCOMPARE(entries(list(second, "List1")), QStringList{gamma});
}

QTEST_MAIN(TestChainEditor)
#include "test_chain_editor_dialog.moc"
