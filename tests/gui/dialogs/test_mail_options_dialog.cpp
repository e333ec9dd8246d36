/*
 * Follows the mail options from AppState into the widgets of MailOptionsDialog and, on OK, back
 * into AppState and the settings store. SettingsFixture supplies the state, the settings and the
 * scripted prompts, and its storedKeys() returns what was written as "Options/Name=value" strings.
 * The state is prepared before the dialog is built, then widgets are edited and a button is
 * clicked. OK writes the full set of twelve keys, while edits that end in Cancel reach neither the
 * store nor the state.
 */
#include "gui/dialogs/MailOptionsDialog.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;

namespace {

// Text5 opens with this text, and an OK without edits stores it as the value of POPAccount, so
// both tests compare against it.
const QString Placeholder = QStringLiteral("To be implemented in a future version");

// Sets just these four options and leaves the rest at what the fixture starts with; the stored
// lists below show port 25, security "none" and proxy port 1080 for them. Call it before building
// the dialog, which takes its opening values from the state.
void configure(AppState& state) {
    state.EmailAddress = QStringLiteral("jane@example.org");
    state.RealName = QStringLiteral("Jane Doe");
    state.ServerName = QStringLiteral("smtp.example.org");
    // The flag is text, not a bool, and is written back as "true" or "false".
    state.Os2DelayFlag = QStringLiteral("true");
}

}  // namespace

// Each slot makes a fresh SettingsFixture, so keys stored by one test are not seen by the next.
// The _data slots feed the rows of the tests they are named after.
class TestForm7Options : public QObject {
    Q_OBJECT
  private slots:
    void showsTheSettings_data();
    void showsTheSettings();
    void addressBookBoxFollowsTheCheckBox();
    void okWritesEveryKey_data();
    void okWritesEveryKey();
    void connectionFields();
    void securityProposesItsUsualPort();
    void fileButtonPicksTheAddressBook();
    void cancelChangesNothing();
    void disabledCancelKeepsTheDialogOpen();
};

// The address book has no on/off flag of its own in these rows: a path that is not empty ticks
// Check1, an empty one leaves it clear. For the OS/2 delay, empty text counts as off, just like
// "false".
void TestForm7Options::showsTheSettings_data() {
    QTest::addColumn<QString>("addressBook");
    QTest::addColumn<QString>("os2");
    QTest::addColumn<bool>("bookChecked");
    QTest::addColumn<bool>("os2Checked");
    QTest::newRow("no address book") << QString() << QStringLiteral("false") << false << false;
    QTest::newRow("address book") << QStringLiteral("/home/jane/book.txt") << QStringLiteral("true")
                                  << true << true;
    QTest::newRow("OS2 empty") << QString() << QString() << false << false;
}

void TestForm7Options::showsTheSettings() {
    QFETCH(QString, addressBook);
    QFETCH(QString, os2);
    QFETCH(bool, bookChecked);
    QFETCH(bool, os2Checked);
    SettingsFixture fixture;
    configure(fixture.state);
    fixture.state.AddressBookPath = addressBook;
    // Has to come after configure(), which sets this flag to "true" and would undo the row's
    // value.
    fixture.state.Os2DelayFlag = os2;

    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QCOMPARE(control<QLineEdit>(dialog, "Text2")->text(), QStringLiteral("jane@example.org"));
    QCOMPARE(control<QLineEdit>(dialog, "Text3")->text(), QStringLiteral("Jane Doe"));
    QCOMPARE(control<QLineEdit>(dialog, "Text4")->text(), QStringLiteral("smtp.example.org"));
    // The state was given nothing for this field, so the box falls back to the placeholder.
    QCOMPARE(control<QLineEdit>(dialog, "Text5")->text(), Placeholder);
    QCOMPARE(control<QCheckBox>(dialog, "Check1")->isChecked(), bookChecked);
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->text(), addressBook);
    // The path box and the File button are usable only while the check box is ticked, and this has
    // to be right from the start, not just after a click.
    QCOMPARE(control<QLineEdit>(dialog, "Text1")->isEnabled(), bookChecked);
    QCOMPARE(control<QPushButton>(dialog, "Command1")->isEnabled(), bookChecked);
    QCOMPARE(control<QCheckBox>(dialog, "Check2")->isChecked(), os2Checked);
    QCOMPARE(control<QLabel>(dialog, "Label7")->text(), QStringLiteral("E-mail options"));
    QCOMPARE(control<QLabel>(dialog, "Label3")->text(), QStringLiteral("E-mail address"));
    QCOMPARE(control<QLabel>(dialog, "Label4")->text(), QStringLiteral("Real name"));
    QCOMPARE(control<QLabel>(dialog, "Label5")->text(), QStringLiteral("SMTP server name"));
    QCOMPARE(control<QLabel>(dialog, "Label8")->text(), QStringLiteral("POP account"));
    QCOMPARE(control<QCheckBox>(dialog, "Check1")->text(), QStringLiteral("Use address book"));
    QCOMPARE(control<QCheckBox>(dialog, "Check2")->text(), QStringLiteral("Use OS/2 delay"));
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), QStringLiteral("File"));
    QCOMPARE(control<QPushButton>(dialog, "Command5")->text(), QStringLiteral("OK"));
    QCOMPARE(control<QPushButton>(dialog, "Command4")->text(), QStringLiteral("Cancel"));
}

// Works with real mouse clicks, so the enabling has to hang on the check box changing and not only
// on how the dialog was opened. The state is left unconfigured: without an address book path the
// box starts clear, and the first click ticks it.
void TestForm7Options::addressBookBoxFollowsTheCheckBox() {
    SettingsFixture fixture;
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    dialog.show();
    auto* check = control<QCheckBox>(dialog, "Check1");
    auto* path = control<QLineEdit>(dialog, "Text1");
    auto* file = control<QPushButton>(dialog, "Command1");

    // Aims 4 pixels from the left edge, at the indicator. A QCheckBox reacts only over its
    // indicator and text, so a click in the middle of a wide one could miss.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    QVERIFY(check->isChecked());
    QVERIFY(path->isEnabled() && file->isEnabled());
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    QVERIFY(!path->isEnabled() && !file->isEnabled());
}

// Each row gives the edits and the exact list of stored strings, in the order they are reported. A
// new option, or a change in the order of the keys, therefore means updating all three lists.
void TestForm7Options::okWritesEveryKey_data() {
    QTest::addColumn<bool>("useBook");
    QTest::addColumn<QString>("bookPath");
    QTest::addColumn<bool>("os2");
    QTest::addColumn<QString>("pop");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("stored");

    // Nothing differs from what the dialog opens with, yet all twelve keys are written, including
    // those whose value is empty.
    QTest::newRow("unchanged") << false << QString() << true << Placeholder
                               << QStringLiteral("jane@example.org")
                               << QStringList{
                                      QStringLiteral("Options/AddressBook="),
                                      QStringLiteral("Options/OS2=true"),
                                      QStringLiteral("Options/EmailAddress=jane@example.org"),
                                      QStringLiteral("Options/RealName=Jane Doe"),
                                      QStringLiteral("Options/ServerName=smtp.example.org"),
                                      QStringLiteral("Options/POPAccount=") + Placeholder,
                                      QStringLiteral("Options/ServerPort=25"),
                                      QStringLiteral("Options/ServerSecurity=none"),
                                      QStringLiteral("Options/ServerUser="),
                                      QStringLiteral("Options/ProxyHost="),
                                      QStringLiteral("Options/ProxyPort=1080"),
                                      QStringLiteral("Options/ServerCAFile=")};
    // Two rules in one row: a path typed while Check1 is clear is dropped, so AddressBook is
    // stored empty, and the e-mail address is stored as typed, with no check of its form.
    QTest::newRow("path without the check box is not stored")
        << false << QStringLiteral("/home/jane/book.txt") << false << QStringLiteral("jane")
        << QStringLiteral("not an address")
        << QStringList{QStringLiteral("Options/AddressBook="),
                       QStringLiteral("Options/OS2=false"),
                       QStringLiteral("Options/EmailAddress=not an address"),
                       QStringLiteral("Options/RealName=Jane Doe"),
                       QStringLiteral("Options/ServerName=smtp.example.org"),
                       QStringLiteral("Options/POPAccount=jane"),
                       QStringLiteral("Options/ServerPort=25"),
                       QStringLiteral("Options/ServerSecurity=none"),
                       QStringLiteral("Options/ServerUser="),
                       QStringLiteral("Options/ProxyHost="),
                       QStringLiteral("Options/ProxyPort=1080"),
                       QStringLiteral("Options/ServerCAFile=")};
    // Emptied boxes are stored as empty values; their keys are not left out, and the old address
    // does not stay.
    QTest::newRow("address book") << true << QStringLiteral("/home/jane/book.txt") << true
                                  << QString() << QString()
                                  << QStringList{
                                         QStringLiteral("Options/AddressBook=/home/jane/book.txt"),
                                         QStringLiteral("Options/OS2=true"),
                                         QStringLiteral("Options/EmailAddress="),
                                         QStringLiteral("Options/RealName=Jane Doe"),
                                         QStringLiteral("Options/ServerName=smtp.example.org"),
                                         QStringLiteral("Options/POPAccount="),
                                         QStringLiteral("Options/ServerPort=25"),
                                         QStringLiteral("Options/ServerSecurity=none"),
                                         QStringLiteral("Options/ServerUser="),
                                         QStringLiteral("Options/ProxyHost="),
                                         QStringLiteral("Options/ProxyPort=1080"),
                                         QStringLiteral("Options/ServerCAFile=")};
}

void TestForm7Options::okWritesEveryKey() {
    QFETCH(bool, useBook);
    QFETCH(QString, bookPath);
    QFETCH(bool, os2);
    QFETCH(QString, pop);
    QFETCH(QString, address);
    QFETCH(QStringList, stored);
    SettingsFixture fixture;
    configure(fixture.state);

    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    dialog.show();
    control<QCheckBox>(dialog, "Check1")->setChecked(useBook);
    // setText() also works on a disabled box, which is how the second row gets a path in while the
    // check box is clear.
    control<QLineEdit>(dialog, "Text1")->setText(bookPath);
    control<QCheckBox>(dialog, "Check2")->setChecked(os2);
    control<QLineEdit>(dialog, "Text5")->setText(pop);
    control<QLineEdit>(dialog, "Text2")->setText(address);
    control<QPushButton>(dialog, "Command5")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fixture.storedKeys(), stored);
    // The state must agree with the store: a path that was not stored is not kept in memory
    // either.
    QCOMPARE(fixture.state.AddressBookPath, useBook ? bookPath : QString());
    QCOMPARE(fixture.state.Os2DelayFlag, os2 ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(fixture.state.EmailAddress, address);
    // The real name is not edited in this test and has to come through OK unchanged.
    QCOMPARE(fixture.state.RealName, QStringLiteral("Jane Doe"));
}

// The connection fields: what they open with, what OK stores, and a port box that does not
// hold a port leaving the standard port in force.
void TestForm7Options::connectionFields() {
    SettingsFixture fixture;
    configure(fixture.state);
    // Upper case on purpose: the combo box must still open on entry 1, so the letter case of the
    // saved value does not matter.
    fixture.state.ServerSecurity = QStringLiteral("STARTTLS");
    fixture.state.SmtpPort = 587;
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    dialog.show();
    QCOMPARE(control<QLineEdit>(dialog, "Text6")->text(), QStringLiteral("587"));
    QCOMPARE(control<QComboBox>(dialog, "Combo1")->currentIndex(), 1);
    QCOMPARE(control<QLineEdit>(dialog, "Text9")->text(), QStringLiteral("1080"));

    // 465 is also the usual port of entry 2, so choosing that entry next leaves the box at 465 in
    // either case.
    control<QLineEdit>(dialog, "Text6")->setText(QStringLiteral("465"));
    control<QComboBox>(dialog, "Combo1")->setCurrentIndex(2);
    // The blanks around the user name, and around the certificate path below, are trimmed: " jane
    // " is stored as "jane".
    control<QLineEdit>(dialog, "Text7")->setText(QStringLiteral(" jane "));
    control<QLineEdit>(dialog, "Text8")->setText(QStringLiteral("127.0.0.1"));
    // Not a number, so OK falls back to 1080 for the proxy port, in the store and in the state
    // alike.
    control<QLineEdit>(dialog, "Text9")->setText(QStringLiteral("port"));
    control<QLineEdit>(dialog, "Text10")->setText(QStringLiteral(" /etc/company-ca.pem "));
    control<QPushButton>(dialog, "Command5")->click();

    // Skips the first six keys, AddressBook to POPAccount, which the okWritesEveryKey test covers;
    // the six connection keys follow.
    QCOMPARE(fixture.storedKeys().mid(6),
             QStringList({QStringLiteral("Options/ServerPort=465"),
                          QStringLiteral("Options/ServerSecurity=tls"),
                          QStringLiteral("Options/ServerUser=jane"),
                          QStringLiteral("Options/ProxyHost=127.0.0.1"),
                          QStringLiteral("Options/ProxyPort=1080"),
                          QStringLiteral("Options/ServerCAFile=/etc/company-ca.pem")}));
    QCOMPARE(fixture.state.ServerCaFile, QStringLiteral("/etc/company-ca.pem"));
    QCOMPARE(fixture.state.SmtpPort, 465);
    // The combo box entries stand for stored words: entry 2 is written as "tls", in lower case.
    QCOMPARE(fixture.state.ServerSecurity, QStringLiteral("tls"));
    QCOMPARE(fixture.state.ServerUser, QStringLiteral("jane"));
    QCOMPARE(fixture.state.ProxyHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(fixture.state.ProxyPort, 1080);
}

// A port still at the usual one of the chosen security follows the next choice; a port the
// user typed stays whatever is chosen.
void TestForm7Options::securityProposesItsUsualPort() {
    SettingsFixture fixture;
    configure(fixture.state);
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    dialog.show();
    auto* port = control<QLineEdit>(dialog, "Text6");
    auto* security = control<QComboBox>(dialog, "Combo1");
    QCOMPARE(port->text(), QStringLiteral("25"));
    // Pairs of combo box entry and expected port. Starting from 25 the box goes 587, 465, 25, 465;
    // each port is the usual one of the entry before, so each next choice may replace it. The last
    // step jumps from entry 0 straight to entry 2.
    const QList<std::pair<int, QString>> steps{{1, QStringLiteral("587")},
                                               {2, QStringLiteral("465")},
                                               {0, QStringLiteral("25")},
                                               {2, QStringLiteral("465")}};
    for (const auto& [choice, expected] : steps) {
        security->setCurrentIndex(choice);
        QCOMPARE(port->text(), expected);
    }
    // 2525 is not the usual port of entry 2, so the change to entry 1 must not turn it into 587.
    // setText() does not emit textEdited, so the dialog cannot rely on that signal alone to
    // recognise a port of the user's own.
    port->setText(QStringLiteral("2525"));
    security->setCurrentIndex(1);
    QCOMPARE(port->text(), QStringLiteral("2525"));
}

void TestForm7Options::fileButtonPicksTheAddressBook() {
    SettingsFixture fixture;
    // A path is needed here: it ticks the check box and so enables the File button, and click()
    // does nothing on a disabled button.
    fixture.state.AddressBookPath = QStringLiteral("/old/book.txt");
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    auto* path = control<QLineEdit>(dialog, "Text1");

    // An empty optional plays a file choice the user dismissed; the old path has to stay. Answers
    // are queued before the click, because the click asks for the file at once.
    fixture.prompts.fileAnswers.enqueue(std::nullopt);
    control<QPushButton>(dialog, "Command1")->click();
    QCOMPARE(path->text(), QStringLiteral("/old/book.txt"));

    fixture.prompts.fileAnswers.enqueue(QStringLiteral("/home/jane/friends.txt"));
    control<QPushButton>(dialog, "Command1")->click();
    QCOMPARE(path->text(), QStringLiteral("/home/jane/friends.txt"));

    // Both clicks asked, the dismissed one included.
    QCOMPARE(fixture.prompts.records.size(), 2);
    QCOMPARE(fixture.prompts.records.at(0).kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(fixture.prompts.records.at(0).file.filter, QStringLiteral("Text files (*.txt)|*.txt"));
    // Nothing is stored before OK.
    QCOMPARE(fixture.storedKeys(), QStringList());
}

void TestForm7Options::cancelChangesNothing() {
    SettingsFixture fixture;
    configure(fixture.state);
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    dialog.show();
    control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("bob@example.org"));
    // configure() set the flag to "true", so clearing the box is a real change that Cancel has to
    // discard.
    control<QCheckBox>(dialog, "Check2")->setChecked(false);
    control<QPushButton>(dialog, "Command4")->click();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // An empty list means that no key was written at all, not even with its old value.
    QCOMPARE(fixture.storedKeys(), QStringList());
    QCOMPARE(fixture.state.EmailAddress, QStringLiteral("jane@example.org"));
    QCOMPARE(fixture.state.Os2DelayFlag, QStringLiteral("true"));
}

void TestForm7Options::disabledCancelKeepsTheDialogOpen() {
    SettingsFixture fixture;
    MailOptionsDialog dialog(fixture.state, fixture.settings, fixture.prompts);
    // With Cancel disabled the dialog can be left only through OK. The button, Escape and the
    // window's own close are separate ways out, and each is tried below.
    dialog.setCancelEnabled(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QVERIFY(!control<QPushButton>(dialog, "Command4")->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // A QWidget asked to close may refuse, so the check is on the dialog still being visible after
    // both attempts.
    dialog.close();
    QVERIFY(dialog.isVisible());
    QCOMPARE(fixture.storedKeys(), QStringList());

    control<QPushButton>(dialog, "Command5")->click();
    QVERIFY(!dialog.isVisible());
    // OK still works and writes the full set of twelve keys, although this state was never
    // configured.
    QCOMPARE(fixture.storedKeys().size(), 12);
}

// The moc output has to follow the class, since Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(TestForm7Options)
#include "test_mail_options_dialog.moc"
