/*
 * Drives PgpOptionsDialog through its real widgets, looked up by object name, and checks what ends
 * up in the AppState, in the settings file and in the PlainMessage menu items. A test builds its
 * own SettingsFixture and PlainMessage and sets the state before it constructs the dialog, because
 * the boxes are already filled once the constructor returns. Edits stay in the widgets until
 * Command2 (OK) is clicked; Command1 (Cancel) drops them. The two table-driven tests take their
 * rows from the slot of the same name ending in _data.
 */
#include "core/state/PlainMessage.h"
#include "gui/dialogs/PgpOptionsDialog.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace nimbrel;

namespace {

// These strings address two checkable items of PlainMessage, whose check mark and enabled state
// are separate: choosing ViaCrypt affects both.
const QString PgpMin = QStringLiteral("PGPMin");
const QString PgpClose = QStringLiteral("PGPClose");

// A settings state as start-up leaves it after reading a configured settings file.
void configure(AppState& state) {
    state.PgpPath = QStringLiteral("/opt/pgp");
    // The state holds the ID inside quote marks, while the box shows it and the settings file
    // stores it without them. Expected values must therefore match the place they are read from.
    state.OwnKeyId = QStringLiteral("\"Jane Doe <jane@example.org>\"");
    state.PgpTempFile = QStringLiteral("nimbrel");
}

}  // namespace

// Qt Test calls the private slots in the order of declaration and runs a slot once for each row
// its _data partner adds.
class TestPgpOptions : public QObject {
    Q_OBJECT
  private slots:
    void showsTheSettings_data();
    void showsTheSettings();
    void okWritesWhatChanged_data();
    void okWritesWhatChanged();
    void proposesTheBundledLaunchers();
    void viaCryptSetsTheWindowOptions();
    void cancelChangesNothing();
    void disabledCancelKeepsTheDialogOpen();
    void foundKeysKeepEveryTextWhole();
};

// Each row gives two raw state values and what the dialog must make of them: the ID text without
// quote marks and the state of the ViaCrypt box.
void TestPgpOptions::showsTheSettings_data() {
    QTest::addColumn<QString>("ownKeyId");
    QTest::addColumn<QString>("viaCrypt");
    QTest::addColumn<QString>("shownKeyId");
    QTest::addColumn<bool>("viaCryptChecked");
    QTest::newRow("quoted") << QStringLiteral("\"Jane Doe <jane@example.org>\"") << QString()
                            << QStringLiteral("Jane Doe <jane@example.org>") << false;
    // Quote marks go wherever they stand, not just at the ends: "Jane "J" Doe" is shown as Jane J
    // Doe.
    QTest::newRow("quotes inside") << QStringLiteral("\"Jane \"J\" Doe\"") << QStringLiteral("true")
                                   << QStringLiteral("Jane J Doe") << true;
    QTest::newRow("false") << QStringLiteral("jane") << QStringLiteral("false")
                           << QStringLiteral("jane") << false;
    // The flag is compared with case, so True does not check the box as true does. The row also
    // covers an ID that is empty from the start.
    QTest::newRow("capital True") << QString() << QStringLiteral("True") << QString() << false;
}

void TestPgpOptions::showsTheSettings() {
    QFETCH(QString, ownKeyId);
    QFETCH(QString, viaCrypt);
    QFETCH(QString, shownKeyId);
    QFETCH(bool, viaCryptChecked);
    SettingsFixture fixture;
    configure(fixture.state);
    // Replaces the value from configure, and has to come before the dialog is constructed to be
    // seen by it.
    fixture.state.OwnKeyId = ownKeyId;
    fixture.state.ViaCryptFlag = viaCrypt;
    PlainMessage message;

    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("PGP Options"));
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->text(), QStringLiteral("/opt/pgp"));
    QCOMPARE(control<QLineEdit>(dialog, "Text2")->text(), shownKeyId);
    QCOMPARE(control<QLineEdit>(dialog, "Text3")->text(), QStringLiteral("nimbrel"));
    QCOMPARE(control<QCheckBox>(dialog, "Check1")->isChecked(), viaCryptChecked);
    QCOMPARE(control<QCheckBox>(dialog, "Check1")->text(),
             QStringLiteral("Use commercial ViaCrypt for Windows"));
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(), QStringLiteral("PGP path:"));
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(), QStringLiteral("PGP user ID:"));
    QCOMPARE(control<QLabel>(dialog, "Label5")->text(), QStringLiteral("Temporary file name:"));
    // Only the opening words are compared, so the example that follows them may be reworded
    // freely.
    QVERIFY(control<QLabel>(dialog, "Label3")
                ->text()
                .startsWith(QStringLiteral("Your personal user ID.  i.e. ")));
    QCOMPARE(control<QPushButton>(dialog, "Command2")->text(), QStringLiteral("OK"));
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), QStringLiteral("Cancel"));
}

// The stored column lists the expected entries as group/key=value in the order the fixture returns
// them. Every row ends with the ViaCrypt entry, also where the box was left alone; the other
// entries depend on the row.
void TestPgpOptions::okWritesWhatChanged_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("tempFile");
    QTest::addColumn<bool>("viaCrypt");
    QTest::addColumn<bool>("cancelDisabled");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("ownKeyIdAfter");

    const QString path = QStringLiteral("/opt/pgp");
    const QString user = QStringLiteral("Jane Doe <jane@example.org>");
    const QString quotedUser = QLatin1Char('"') + user + QLatin1Char('"');
    QTest::newRow("unchanged") << path << user << QStringLiteral("nimbrel") << false << false
                               << QStringList{QStringLiteral("PGP Info/ViaCrypt=false")}
                               << quotedUser;
    // Same input as the row before, but with Cancel disabled. The temporary file name is then
    // stored although nobody changed it, while the path and the user ID are still left out.
    QTest::newRow("unchanged on a first run")
        << path << user << QStringLiteral("nimbrel") << false << true
        << QStringList{QStringLiteral("PGP Info/PGPTempFile=nimbrel"),
                       QStringLiteral("PGP Info/ViaCrypt=false")}
        << quotedUser;
    QTest::newRow("new user ID") << path << QStringLiteral("Bob <bob@example.org>")
                                 << QStringLiteral("nimbrel") << false << false
                                 << QStringList{QStringLiteral(
                                                    "PGP Info/KeyID=Bob <bob@example.org>"),
                                                QStringLiteral("PGP Info/ViaCrypt=false")}
                                 << QStringLiteral("\"Bob <bob@example.org>\"");
    QTest::newRow("everything") << QStringLiteral("/usr/local/pgp") << QStringLiteral("bob")
                                << QStringLiteral("/tmp/t") << true << false
                                << QStringList{QStringLiteral("PGP Info/PGPPath=/usr/local/pgp"),
                                               QStringLiteral("PGP Info/KeyID=bob"),
                                               QStringLiteral("PGP Info/PGPTempFile=/tmp/t"),
                                               QStringLiteral("PGP Info/ViaCrypt=true")}
                                << QStringLiteral("\"bob\"");
    // An emptied box is a change like any other and gives an entry with nothing after the equals
    // sign. The ID in the state is then the two quote marks alone, not an empty string.
    QTest::newRow("emptied boxes are stored as typed")
        << QString() << QString() << QString() << false << false
        << QStringList{QStringLiteral("PGP Info/PGPPath="), QStringLiteral("PGP Info/KeyID="),
                       QStringLiteral("PGP Info/PGPTempFile="),
                       QStringLiteral("PGP Info/ViaCrypt=false")}
        << QStringLiteral("\"\"");
}

void TestPgpOptions::okWritesWhatChanged() {
    QFETCH(QString, path);
    QFETCH(QString, userId);
    QFETCH(QString, tempFile);
    QFETCH(bool, viaCrypt);
    QFETCH(bool, cancelDisabled);
    QFETCH(QStringList, stored);
    QFETCH(QString, ownKeyIdAfter);
    SettingsFixture fixture;
    configure(fixture.state);
    PlainMessage message;

    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);
    // The column says disabled and the setter takes enabled, hence the negation.
    dialog.setCancelEnabled(!cancelDisabled);
    // Without this the later check that the dialog is no longer visible would hold even if OK did
    // not close it.
    dialog.show();
    control<QLineEdit>(dialog, "Text1")->setText(path);
    control<QLineEdit>(dialog, "Text2")->setText(userId);
    control<QLineEdit>(dialog, "Text3")->setText(tempFile);
    control<QCheckBox>(dialog, "Check1")->setChecked(viaCrypt);
    QTest::mouseClick(control<QPushButton>(dialog, "Command2"), Qt::LeftButton);

    // The cast is needed because result() returns an int and QCOMPARE wants both sides to have the
    // same type.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    // The whole list is compared, so an entry written without need fails the test just as a
    // missing one does.
    QCOMPARE(fixture.storedKeys(), stored);
    QCOMPARE(fixture.state.PgpPath, path);
    QCOMPARE(fixture.state.OwnKeyId, ownKeyIdAfter);
    QCOMPARE(fixture.state.PgpTempFile, tempFile);
    QCOMPARE(fixture.state.ViaCryptFlag,
             viaCrypt ? QStringLiteral("true") : QStringLiteral("false"));
    // OK must work silently: any message recorded by the scripted prompts, even for emptied boxes,
    // is a failure.
    QVERIFY(fixture.prompts.records.isEmpty());
}

void TestPgpOptions::proposesTheBundledLaunchers() {
    SettingsFixture fixture;
    configure(fixture.state);
    // The proposal is for a state without a path, so the one set by configure has to go first.
    fixture.state.PgpPath.clear();
    // The launcher file in the program directory is what makes that directory worth proposing; its
    // content plays no part in the checks.
    fixture.writeDataFile(QStringLiteral("nmpgp.pif"), "launcher\n");
    PlainMessage message;

    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->text(), fixture.state.ProgramDirectory);
    control<QPushButton>(dialog, "Command2")->click();

    // The proposal was not there before, so it is stored like a typed path.
    QCOMPARE(fixture.state.PgpPath, fixture.state.ProgramDirectory);
    // The path entry comes before the others, so only the first one is looked at here.
    QCOMPARE(fixture.storedKeys().first(),
             QStringLiteral("PGP Info/PGPPath=") + fixture.state.ProgramDirectory);
}

void TestPgpOptions::viaCryptSetsTheWindowOptions() {
    SettingsFixture fixture;
    configure(fixture.state);
    PlainMessage message;
    // Both items start checked, and the two state values below start away from the ones expected
    // later, so that each check after OK proves a real change.
    message.setChecked(PgpMin, true);
    message.setChecked(PgpClose, true);
    fixture.state.PgpWindowStyle = 2;
    fixture.state.PifName = QStringLiteral("nmpgpx.pif");

    PgpOptionsDialog choose(fixture.state, fixture.settings, message);
    control<QCheckBox>(choose, "Check1")->setChecked(true);
    control<QPushButton>(choose, "Command2")->click();
    QVERIFY(!message.isEnabled(PgpMin) && !message.isEnabled(PgpClose));
    QVERIFY(!message.isChecked(PgpMin) && !message.isChecked(PgpClose));
    // The values behind the unchecked items agree with them.
    QCOMPARE(fixture.state.PgpWindowStyle, 1);
    QCOMPARE(fixture.state.PifName, QStringLiteral("nmpgp.pif"));

    // Leaving ViaCrypt makes them available again with whatever check marks they have.
    message.setChecked(PgpClose, true);
    // A second dialog over the same state: its box must come up checked from the flag that the
    // first dialog's OK left there.
    PgpOptionsDialog leave(fixture.state, fixture.settings, message);
    QVERIFY(control<QCheckBox>(leave, "Check1")->isChecked());
    control<QCheckBox>(leave, "Check1")->setChecked(false);
    control<QPushButton>(leave, "Command2")->click();
    QVERIFY(message.isEnabled(PgpMin) && message.isEnabled(PgpClose));
    // Enabling does not bring old check marks back. PgpMin stays as ViaCrypt left it, and PgpClose
    // is checked only because the test did so in between.
    QVERIFY(!message.isChecked(PgpMin));
    QVERIFY(message.isChecked(PgpClose));
    // The window style and launcher follow the menu commands, not this dialog.
    QCOMPARE(fixture.state.PgpWindowStyle, 1);
    QCOMPARE(fixture.state.PifName, QStringLiteral("nmpgp.pif"));
}

void TestPgpOptions::cancelChangesNothing() {
    SettingsFixture fixture;
    configure(fixture.state);
    PlainMessage message;
    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);
    dialog.show();
    control<QLineEdit>(dialog, "Text1")->setText(QStringLiteral("/elsewhere"));
    control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("bob"));
    control<QCheckBox>(dialog, "Check1")->setChecked(true);
    control<QPushButton>(dialog, "Command1")->click();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // Even the ViaCrypt entry, which OK writes in every row of the table above, must be missing.
    QCOMPARE(fixture.storedKeys(), QStringList());
    QCOMPARE(fixture.state.PgpPath, QStringLiteral("/opt/pgp"));
    QCOMPARE(fixture.state.OwnKeyId, QStringLiteral("\"Jane Doe <jane@example.org>\""));
    // Checking the ViaCrypt box disables the menu items only through OK, so here they must still
    // be available.
    QVERIFY(message.isEnabled(PgpMin));
}

void TestPgpOptions::disabledCancelKeepsTheDialogOpen() {
    SettingsFixture fixture;
    PlainMessage message;
    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);
    dialog.setCancelEnabled(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QVERIFY(!control<QPushButton>(dialog, "Command1")->isEnabled());
    // Escape and closing the window are the two ways out besides the button. QDialog normally
    // turns both into a rejection, so disabling the button alone would not pass this test.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QVERIFY(dialog.isVisible());

    // OK has to remain as the one way to finish.
    control<QPushButton>(dialog, "Command2")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// "Look again" that finds keys adds the list and a longer note to a shown dialog: the dialog
// grows so that every explanation is still read whole, and stays on the screen (also one 640
// pixels wide).
void TestPgpOptions::foundKeysKeepEveryTextWhole() {
    SettingsFixture fixture;
    PlainMessage message;
    PgpOptionsDialog dialog(fixture.state, fixture.settings, message);
    int looks = 0;
    // The counter makes the first call answer that the keys were listed but none was found, and
    // every later call return two keys. The list can thus appear only once a second look has been
    // made, which the click on Command3 asks for.
    dialog.offerOwnKeys([&looks](const QString&) {
        OwnKeyList keys;
        keys.listed = true;
        if (looks++ > 0) {
            keys.userIds = {QStringLiteral("Jane Doe <jane@example.org>"),
                            QStringLiteral("Jane D. <jd@nym.example.net>")};
        }
        return keys;
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    control<QPushButton>(dialog, "Command3")->click();
    QVERIFY(control<QListWidget>(dialog, "List1")->isVisible());
    // Lets the pending layout and resize events run, as the sizes read below would otherwise be
    // those from before the list appeared.
    QApplication::processEvents();

    const QRect area = dialog.screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, so these must fit into the usable
    // screen area too.
    QVERIFY(area.contains(dialog.frameGeometry()));
    for (const QLabel* text : dialog.findChildren<QLabel*>()) {
        // Hidden labels have no meaningful size here, and a height that depends on the width
        // matters only for text that wraps.
        if (text->isVisible() && text->wordWrap()) {
            // A label lower than the height its text needs at the present width would cut off the
            // last lines. The object name in the message tells which label failed.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                     qPrintable(text->objectName()));
        }
    }
}

QTEST_MAIN(TestPgpOptions)
#include "test_pgp_options_dialog.moc"
