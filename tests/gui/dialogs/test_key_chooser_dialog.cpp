/*
 * Drives KeyChooserDialog the way a user would and checks which rows it offers, when OK is allowed
 * and what it leaves behind in AppState. SelectedKeyIds carries data both ways: when the dialog is
 * built it names the key being sought, which the caption quotes, and when the dialog closes it
 * holds the chosen user ID, or the text "null" after a cancel. The state therefore has to be
 * filled in before the dialog is constructed. Messages the dialog raises are read from the records
 * of ScriptedPrompts.
 */
#include "core/state/AppState.h"
#include "gui/dialogs/KeyChooserDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/KeyListFixture.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// These must match the key list of KeyListFixture in text and in order, because the tests address
// entries by row: Jane is row 0, Bob row 1 and Remailer row 2.
const QString Jane = QStringLiteral("Jane Doe <jane@example.org>");
const QString Bob = QStringLiteral("Bob Roe <bob@example.com>");
const QString Remailer = QStringLiteral("remailer@example.net");

QListWidget* list(const KeyChooserDialog& dialog) {
    return control<QListWidget>(dialog, "List1");
}

// A program directory with the key list, and the key sought when the chooser opens.
struct ChooserFixture {
    // Declared first and so destroyed last: the key list outlasts the state that points to its
    // directory.
    KeyListFixture keys;
    AppState state;
    ScriptedPrompts prompts;

    // The file name is a parameter so that a test can write the list in another letter case; other
    // tests take the upper-case default.
    explicit ChooserFixture(const QString& keyListName = u"PUBKEYS.OUT"_s) : keys(keyListName) {
        state.ProgramDirectory = keys.path();
        // Only a starting value: a test that looks at the caption or at another sought key
        // overwrites it before building its dialog.
        state.SelectedKeyIds = u"alice"_s;
    }
};

}  // namespace

// QTest runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own state, so none depends on another having run.
class TestKeyChooser : public QObject {
    Q_OBJECT
  private slots:
    void listsTheUserIdsOfPublicKeys_data();
    void listsTheUserIdsOfPublicKeys();
    void handsBackTheChoice_data();
    void handsBackTheChoice();
    void okNeedsAChosenUserId();
    void remailerLayerProposesNoKey();
    void emptyKeyListSaysHowToAddAKey();
    void missingKeyListIsReported();
    void callersReplaceTheCaptionLines();
};

// On a case-sensitive file system these are two different files, so the dialog has to find the
// list under either spelling.
void TestKeyChooser::listsTheUserIdsOfPublicKeys_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("upper case") << QStringLiteral("PUBKEYS.OUT");
    QTest::newRow("lower case") << QStringLiteral("pubkeys.out");
}

void TestKeyChooser::listsTheUserIdsOfPublicKeys() {
    QFETCH(QString, fileName);
    ChooserFixture f(fileName);
    f.state.SelectedKeyIds = u"alice@example.org"_s;

    // The dialog is not shown in this test, so captions and rows must be complete once the
    // constructor returns.
    KeyChooserDialog dialog(f.state, f.prompts);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select User ID"));
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(),
             QStringLiteral("Couldn't find the key for alice@example.org."));
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(),
             QStringLiteral("Select the User ID to encrypt the message with."));
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), QStringLiteral("OK"));
    QCOMPARE(control<QPushButton>(dialog, "Command2")->text(), QStringLiteral("Cancel"));
    QStringList shown;
    // Gathering the rows first lets one comparison cover their number, order and text.
    for (int row = 0; row < list(dialog)->count(); ++row) {
        shown.append(list(dialog)->item(row)->text());
    }
    // The heading, the further user ID and the secret key are no entries.
    QCOMPARE(shown, (QStringList{Jane, Bob, Remailer}));
    QVERIFY(f.prompts.records.isEmpty());
}

// Row -1 means that the selection is left as the dialog opened it. OK hands back the whole entry,
// while a double click hands back only the bracketed address if there is one.
void TestKeyChooser::handsBackTheChoice_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("selectedKeyIds");
    QTest::addColumn<int>("result");
    QTest::newRow("OK on a user ID") << u"ok"_s << 1 << Bob << int(QDialog::Accepted);
    // The first user ID is selected for real when the chooser opens.
    QTest::newRow("OK as it opens") << u"ok"_s << -1 << Jane << int(QDialog::Accepted);
    QTest::newRow("double click on a user ID with an address")
        << u"double click"_s << 0 << u"<jane@example.org>"_s << int(QDialog::Accepted);
    // Without brackets there is nothing to cut out, so the entry comes back whole.
    QTest::newRow("double click on a bare address")
        << u"double click"_s << 2 << Remailer << int(QDialog::Accepted);
    // Row 1 is selected first to show that a selection does not survive Cancel. The result is the
    // four-letter text "null", not a null QString.
    QTest::newRow("Cancel after a selection")
        << u"cancel"_s << 1 << u"null"_s << int(QDialog::Rejected);
    QTest::newRow("Escape") << u"escape"_s << 1 << u"null"_s << int(QDialog::Rejected);
}

void TestKeyChooser::handsBackTheChoice() {
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(QString, selectedKeyIds);
    QFETCH(int, result);
    ChooserFixture f;
    KeyChooserDialog dialog(f.state, f.prompts);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    if (action == u"double click"_s) {
        // The double click has to accept the dialog by itself; no press of OK follows.
        doubleClickEntry(dialog, "List1", row);
    } else {
        // For row -1 the list is not touched, so OK takes the entry selected on opening.
        if (row >= 0) {
            list(dialog)->setCurrentRow(row);  // as a click on the row
        }
        if (action == u"ok"_s) {
            press(dialog, "Command1");
        } else {
            cancel(dialog, "Command2", action == u"escape"_s);
        }
    }

    QCOMPARE(f.state.SelectedKeyIds, selectedKeyIds);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// An empty choice would only make PGP fail ("Couldn't open ... for input"): OK waits for a row.
void TestKeyChooser::okNeedsAChosenUserId() {
    ChooserFixture f;
    KeyChooserDialog dialog(f.state, f.prompts);
    dialog.show();
    auto* ok = control<QPushButton>(dialog, "Command1");
    QVERIFY(ok->isEnabled());
    // A child widget counts as visible only once its window is shown, so these checks mean
    // something only after show().
    QVERIFY(!control<QLabel>(dialog, "Label3")->isVisible());
    QVERIFY(!control<QLabel>(dialog, "Label4")->isVisible());

    // clearSelection() leaves the current row in place, so OK has to follow the selection and not
    // the current row.
    list(dialog)->clearSelection();
    QVERIFY(!ok->isEnabled());
    QTest::keyClick(list(dialog), Qt::Key_Return);
    QVERIFY(dialog.isVisible());

    list(dialog)->setCurrentRow(1);
    QVERIFY(ok->isEnabled());
    press(dialog, "Command1");
    QCOMPARE(f.state.SelectedKeyIds, Bob);
}

// A remailer's layer encrypted to any other key, the user's own above all, is lost at that
// remailer: Enter as the chooser opens must not pick one.
void TestKeyChooser::remailerLayerProposesNoKey() {
    ChooserFixture f;
    f.state.SelectedKeyIds = u"remailer@alpha.example.net"_s;
    // Has to be set before construction, since it decides whether the first row starts out
    // selected.
    f.state.KeyForRemailerLayer = true;
    KeyChooserDialog dialog(f.state, f.prompts);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QVERIFY(list(dialog)->selectedItems().isEmpty());
    auto* ok = control<QPushButton>(dialog, "Command1");
    QVERIFY(!ok->isEnabled());
    const QLabel* note = control<QLabel>(dialog, "Label4");
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(u"\"Update statistics...\" with a key ring"_s));
    QVERIFY(note->text().contains(u"\"Add key from message\""_s));
    QTest::keyClick(list(dialog), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Still the sought key and not "null": Return has neither accepted nor cancelled the dialog.
    QCOMPARE(f.state.SelectedKeyIds, u"remailer@alpha.example.net"_s);

    list(dialog)->setCurrentRow(2);
    QVERIFY(ok->isEnabled());
    press(dialog, "Command1");
    QCOMPARE(f.state.SelectedKeyIds, Remailer);
}

// The list file exists and has its heading and closing line but no key between them. That case is
// explained by a note inside the dialog, whereas a missing file raises a prompt.
void TestKeyChooser::emptyKeyListSaysHowToAddAKey() {
    const QTemporaryDir directory;
    QFile keyList(directory.filePath(u"PUBKEYS.OUT"_s));
    QVERIFY(keyList.open(QIODevice::WriteOnly));
    keyList.write("Key ring: 'pubring.pgp'\r\n0 matching keys found.\r\n");
    // Closing flushes the text to disk before the dialog reads the file.
    keyList.close();
    AppState state;
    state.ProgramDirectory = directory.path();
    state.SelectedKeyIds = u"alice"_s;
    ScriptedPrompts prompts;

    KeyChooserDialog dialog(state, prompts);
    dialog.show();

    QCOMPARE(list(dialog)->count(), 0);
    QVERIFY(!control<QPushButton>(dialog, "Command1")->isEnabled());
    const QLabel* note = control<QLabel>(dialog, "Label3");
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(u"Add key from message"_s));
    QVERIFY(prompts.records.isEmpty());
}

void TestKeyChooser::missingKeyListIsReported() {
    const QTemporaryDir empty;
    AppState state;
    state.ProgramDirectory = empty.path();
    state.SelectedKeyIds = QStringLiteral("alice");
    ScriptedPrompts prompts;

    KeyChooserDialog dialog(state, prompts);

    // The report is made during construction, and once only.
    QCOMPARE(prompts.records.size(), 1);
    QCOMPARE(prompts.records.first().text,
             QStringLiteral("File not found error in the Key processing routine.  Could not "
                            "complete this operation."));
    QCOMPARE(prompts.records.first().title, QStringLiteral("Nimbrel"));
    QCOMPARE(prompts.records.first().icon, PromptIcon::Exclamation);
    // The dialog still opens, empty, and can be cancelled.
    QCOMPARE(list(dialog)->count(), 0);
    press(dialog, "Command2");
    QCOMPARE(state.SelectedKeyIds, QStringLiteral("null"));
}

void TestKeyChooser::callersReplaceTheCaptionLines() {
    ChooserFixture f;
    {
        KeyChooserDialog deleting(f.state, f.prompts);
        deleting.setCaptionLines(QStringLiteral("Select which user's key to delete"),
                                 QStringLiteral("from your public ring."));
        QCOMPARE(control<QLabel>(deleting, "Label2")->text(),
                 QStringLiteral("Select which user's key to delete"));
        QCOMPARE(control<QLabel>(deleting, "Label1")->text(),
                 QStringLiteral("from your public ring."));
        // Replacing the captions leaves the three entries as they were.
        QCOMPARE(list(deleting)->count(), 3);
    }
    // The next chooser builds its own captions again.
    f.state.SelectedKeyIds = u"bob"_s;
    // The first dialog is already destroyed here, so a caption that turned up again would have to
    // come from state kept outside the instance.
    KeyChooserDialog next(f.state, f.prompts);
    QCOMPARE(control<QLabel>(next, "Label2")->text(),
             QStringLiteral("Couldn't find the key for bob."));
    QCOMPARE(control<QLabel>(next, "Label1")->text(),
             QStringLiteral("Select the User ID to encrypt the message with."));
}

// The moc output is included at the end because the Q_OBJECT class is defined in this source file
// and must be known before it.
QTEST_MAIN(TestKeyChooser)
#include "test_key_chooser_dialog.moc"
