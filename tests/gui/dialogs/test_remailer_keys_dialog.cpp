// The confirmation list of the remailers' keys: what each row shows, which keys can be ticked,
// and what Add and Cancel hand back.

#include "gui/dialogs/RemailerKeysDialog.h"
#include "tests/support/DialogInput.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Feeds the key confirmation dialog three fixed keys and checks it from outside, through widgets
// found by object name and through chosenFingerprints(). The keys keep one order, listed, refused,
// listed, and the tests address the rows by the matching index 0, 1 and 2. Each test builds its
// own dialogs from a new ringKeys() list, so ticks changed in one test can't reach another.
const QString DizumFingerprint = u"5A4C897A3C04753DC28364145035F2766774F9B4"_s;
const QString FrellFingerprint = u"92A09D9B1846FABC601C684360F791211132A464"_s;

// A key counts as offered when its fourth value, the address, is filled in and the fifth, the
// reason for refusal, is empty. Frell has two user IDs so that a test can see how several share
// one cell.
std::vector<RingKey> ringKeys() {
    RingKey dizum{DizumFingerprint,
                  DizumFingerprint.right(16),
                  {u"Dizum <remailer@dizum.example>"_s},
                  u"remailer@dizum.example"_s,
                  {},
                  "-----BEGIN PGP PUBLIC KEY BLOCK-----"};
    // This user ID shows dizum's own address, yet the key has no matched address, so a dialog that
    // judged by the user ID text would offer it. The doubled backslash puts a backslash and an n
    // into the string, not a line break.
    RingKey lookalike{u"F9C530F7A6EFA31E956CDC28E7815A9267B58485"_s,
                      u"E7815A9267B58485"_s,
                      {u"Dizum <remailer@dizum.example>\\n<mallory@evil.example>"_s},
                      {},
                      u"names no listed remailer"_s,
                      {}};
    RingKey frell{FrellFingerprint,
                  FrellFingerprint.right(16),
                  {u"Frell <remailer@frell.example>"_s, u"Old Frell <remailer@frell.example>"_s},
                  u"remailer@frell.example"_s,
                  {},
                  "-----BEGIN PGP PUBLIC KEY BLOCK-----"};
    return {dizum, lookalike, frell};
}

QTreeWidget* list(const QWidget& dialog) {
    return control<QTreeWidget>(dialog, "List1");
}

}  // namespace

class TestRemailerKeysDialog : public QObject {
    Q_OBJECT
  private slots:
    void rowsShowWhatGnupgRead();
    void onlyListedKeysCanBeTicked();
    void addAndCancel();
    void warningShownOnlyWhenThereIsOne();
};

void TestRemailerKeysDialog::rowsShowWhatGnupgRead() {
    RemailerKeysDialog dialog(ringKeys(), u"The statistics were updated."_s, QString());
    QCOMPARE(dialog.objectName(), u"RemailerKeys"_s);
    QCOMPARE(dialog.windowTitle(), u"Remailer Keys"_s);
    // Only the start is compared, so the label may carry more text after the summary.
    QVERIFY(
        control<QLabel>(dialog, "Label1")->text().startsWith(u"The statistics were updated."_s));
    const QTreeWidget* rows = list(dialog);
    QCOMPARE(rows->topLevelItemCount(), 3);
    const QTreeWidgetItem* dizum = rows->topLevelItem(0);
    QCOMPARE(dizum->text(0), u"remailer@dizum.example"_s);
    // The key ID is the last 16 digits of the fingerprint, so it equals the last four groups of
    // the next column: 5035 F276 6774 F9B4.
    QCOMPARE(dizum->text(1), u"5035F2766774F9B4"_s);
    QCOMPARE(dizum->text(2), u"5A4C 897A 3C04 753D C283 6414 5035 F276 6774 F9B4"_s);
    QCOMPARE(dizum->text(3), u"Dizum <remailer@dizum.example>"_s);
    const QTreeWidgetItem* lookalike = rows->topLevelItem(1);
    QCOMPARE(lookalike->text(0), u"not added: names no listed remailer"_s);
    // The user ID stays on its line, with its escape visible.
    QCOMPARE(lookalike->text(3), u"Dizum <remailer@dizum.example>\\n<mallory@evil.example>"_s);
    QCOMPARE(rows->topLevelItem(2)->text(3),
             u"Frell <remailer@frell.example>; Old Frell <remailer@frell.example>"_s);
}

void TestRemailerKeysDialog::onlyListedKeysCanBeTicked() {
    RemailerKeysDialog dialog(ringKeys(), QString(), QString());
    QTreeWidget* rows = list(dialog);
    QTreeWidgetItem* lookalike = rows->topLevelItem(1);
    QVERIFY(!(lookalike->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!(lookalike->flags() & Qt::ItemIsEnabled));
    QCOMPARE(rows->topLevelItem(0)->checkState(0), Qt::Checked);
    // Nothing has been clicked yet: offered keys start ticked, and their fingerprints come back in
    // row order.
    QCOMPARE(dialog.chosenFingerprints(), (QStringList{DizumFingerprint, FrellFingerprint}));

    // Even ticked from outside, a key that is not offered is not handed back.
    lookalike->setData(0, Qt::CheckStateRole, Qt::Checked);
    rows->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(dialog.chosenFingerprints(), QStringList{FrellFingerprint});
    auto* add = control<QPushButton>(dialog, "Command1");
    QVERIFY(add->isEnabled());
    // Now the refused row is the only one still ticked. Add must go by the keys that would be
    // handed back, not by the number of ticks.
    rows->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    QVERIFY(dialog.chosenFingerprints().isEmpty());
    QVERIFY(!add->isEnabled());
}

void TestRemailerKeysDialog::addAndCancel() {
    for (const char* button : {"Command1", "Command2"}) {
        RemailerKeysDialog dialog(ringKeys(), QString(), QString());
        dialog.show();
        press(dialog, button);
        QVERIFY(!dialog.isVisible());
        // qstrcmp compares the names by their characters; == on two char pointers would compare
        // addresses.
        QCOMPARE(dialog.result(), qstrcmp(button, "Command1") == 0 ? int(QDialog::Accepted)
                                                                   : int(QDialog::Rejected));
    }
}

void TestRemailerKeysDialog::warningShownOnlyWhenThereIsOne() {
    RemailerKeysDialog quiet(ringKeys(), QString(), QString());
    // A child widget reports itself invisible until its window is shown, so without this call the
    // next check would pass even with the label wrongly enabled.
    quiet.show();
    QVERIFY(!control<QLabel>(quiet, "Label2")->isVisible());
    const QString warning = u"GnuPG could not read every key of the ring: gpg: key X: skipped"_s;
    RemailerKeysDialog warned(ringKeys(), QString(), warning);
    warned.show();
    QVERIFY(control<QLabel>(warned, "Label2")->isVisible());
    QCOMPARE(control<QLabel>(warned, "Label2")->text(), warning);
}

QTEST_MAIN(TestRemailerKeysDialog)
#include "test_remailer_keys_dialog.moc"
