// The About window: its texts, the contributors' key blocks in the key box, and the way to the
// PGP command line window.
#include "core/text/BodyText.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/PgpCommandLineWindow.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/HelpViewer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Both credit labels must end with this text. The wording before it is left open, so the credits
// can be reworded without touching the test.
const QString CreditEnding = u"(click here for his public key)"_s;

// Goes through a real mouse event instead of calling a slot, so the label's own click handling is
// tested as well. With no position given, QTest clicks the middle of the label.
void clickLabel(const QWidget& window, const char* name) {
    QTest::mouseClick(control<QLabel>(window, name), Qt::LeftButton);
}

// QPlainTextEdit returns its text with bare line feeds. The tests count and split on CR LF, so the
// text is converted first.
QString keyBox(const QWidget& window) {
    return documentToCrlf(control<QPlainTextEdit>(window, "Text1")->toPlainText());
}

// isVisible() is also false while the window itself is hidden, so the answer means something only
// after the dialog has been shown.
bool keyBoxShown(const QWidget& window) {
    return control<QPlainTextEdit>(window, "Text1")->isVisible();
}

// The checksum of ASCII armour: CRC-24 of the decoded data.
quint32 crc24(const QByteArray& data) {
    // The register holds 24 bits and starts from the CRC-24 preset that OpenPGP armour uses. Empty
    // data would return this value unchanged.
    quint32 crc = 0xB704CE;
    for (const char byte : data) {
        // The cast to quint8 comes first because char may be signed: a byte such as 0x80 would
        // otherwise be sign-extended and set bits above the 24-bit register. The shift by 16 lines
        // the byte up with the register's top eight bits.
        crc ^= quint32(quint8(byte)) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000) {
                // The polynomial has bit 24 set too, so this XOR clears the bit that was just
                // shifted out and the register is back within 24 bits before the next shift.
                crc ^= 0x1864CFB;
            }
        }
    }
    return crc & 0xFFFFFF;
}

}  // namespace

// QtTest runs the private slots in the order of declaration. A slot whose name ends in _data fills
// the rows for the slot of the same name without that ending, so the two must be renamed together.
class TestAbout : public QObject {
    Q_OBJECT
  private slots:
    void showsItsTexts_data();
    void showsItsTexts();
    void creditLinesShowWellFormedKeyBlocks_data();
    void creditLinesShowWellFormedKeyBlocks();
    void secondCreditLineReplacesTheFirstKey();
    void keyBoxIsHiddenAgain_data();
    void keyBoxIsHiddenAgain();
    void keyBoxStaysForKeysThatTypeNothing();
    void versionLineOpensTheKeptCommandLineWindow();
    void okCloses();
    void helpAboutOpensItOverTheMainWindow();
};

// Holds the texts that must match word for word. Labels whose wording may change are checked more
// loosely in the test itself.
void TestAbout::showsItsTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label9") << "Label9"
                            << "Nimbrel is as an anonymous remailer/PGP utility for Windows "
                               "e-mail, that helps to keep your communications private.";
    QTest::newRow("Label3") << "Label3"
                            << "See the NIMBREL.TXT file (choose the Information command in the "
                               "Help menu) for details on using this program.";
    QTest::newRow("Command1") << "Command1"
                              << "OK";
}

void TestAbout::showsItsTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    AboutDialog about(nullptr);
    QCOMPARE(about.objectName(), u"Form2"_s);
    QCOMPARE(about.windowTitle(), u"About Nimbrel"_s);
    auto* widget = about.findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // Label9 and Label3 are labels and Command1 is a button, so one of the two casts gives null
    // and the comparison takes the text from the other.
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QPushButton*>(widget);
    QCOMPARE(label != nullptr ? label->text() : button->text(), text);

    // The lines whose wording is the program's own are there and say what they are for.
    QVERIFY(control<QLabel>(about, "Label1")->text().contains(u"2.5b"_s));
    for (const char* credit : {"Label10", "Label8"}) {
        QVERIFY(control<QLabel>(about, credit)->text().endsWith(CreditEnding));
    }
    for (const char* line : {"Label2", "Label4", "Label6", "Label7", "Label5"}) {
        // These lines are only required to have some text. The object name is passed as the
        // message so that a failure tells which label was empty.
        QVERIFY2(!control<QLabel>(about, line)->text().isEmpty(), line);
    }
    // QFontInfo describes the font really in use, not the one requested, so a missing fixed-width
    // font shows up here as well.
    QVERIFY(QFontInfo(control<QPlainTextEdit>(about, "Text1")->font()).fixedPitch());
}

// The total length counts CR LF after each of the nine lines. For the first row: 36 (BEGIN) + 14
// (version) + 0 (blank) + 252 (data) + 5 (checksum) + 34 (END) = 341, plus 9 * 2 = 359. The second
// row has 196 data characters, 56 fewer, which gives 303.
void TestAbout::creditLinesShowWellFormedKeyBlocks_data() {
    QTest::addColumn<QString>("creditLine");
    QTest::addColumn<QList<int>>("dataLineLengths");
    QTest::addColumn<int>("totalLength");
    QTest::newRow("first contributor") << "Label10" << QList<int>{64, 64, 64, 60} << 359;
    QTest::newRow("second contributor") << "Label8" << QList<int>{64, 64, 64, 4} << 303;
}

void TestAbout::creditLinesShowWellFormedKeyBlocks() {
    QFETCH(QString, creditLine);
    QFETCH(QList<int>, dataLineLengths);
    QFETCH(int, totalLength);
    AboutDialog about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // The box has to start hidden, or the check after the click would prove nothing.
    QVERIFY(!keyBoxShown(about));

    clickLabel(about, creditLine.toLatin1().constData());
    QVERIFY(keyBoxShown(about));
    // The focus moves into the key box, so the next key the user types goes there.
    QCOMPARE(QApplication::focusWidget(), control<QPlainTextEdit>(about, "Text1"));

    const QString block = keyBox(about);
    QCOMPARE(block.size(), totalLength);
    QVERIFY(block.endsWith(u"\r\n"_s));
    // The closing CR LF is cut off before splitting, as it would otherwise yield a tenth, empty
    // entry.
    const QStringList lines = block.chopped(2).split(u"\r\n"_s);
    // A failed QCOMPARE leaves the test function, so this count also guards the fixed indexes used
    // below: three header lines, four data lines at 3 to 6, the checksum at 7 and the END line at
    // 8.
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.at(0), u"-----BEGIN PGP PUBLIC KEY BLOCK-----"_s);
    QCOMPARE(lines.at(1), u"Version: 2.6.2"_s);
    QCOMPARE(lines.at(2), QString());
    QByteArray data;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lines.at(3 + i).size(), dataLineLengths.at(i));
        // The checksum covers the whole key, so the four data lines are joined before they are
        // decoded.
        data += lines.at(3 + i).toLatin1();
    }
    QCOMPARE(lines.at(8), u"-----END PGP PUBLIC KEY BLOCK-----"_s);
    // The checksum line belongs to the data above it.
    const QString& checksum = lines.at(7);
    // An equals sign and four base64 characters, which decode to the three bytes of a 24-bit
    // checksum.
    QCOMPARE(checksum.size(), 5);
    QCOMPARE(checksum.at(0), u'=');
    const QByteArray crc = QByteArray::fromBase64(checksum.mid(1).toLatin1());
    QCOMPARE(crc.size(), 3);
    // The checksum is stored with its highest byte first: bytes 0x12, 0x34, 0x56 give 0x123456.
    const quint32 stated =
        (quint32(quint8(crc[0])) << 16) | (quint32(quint8(crc[1])) << 8) | quint32(quint8(crc[2]));
    // The CRC is taken over the decoded bytes, not over the base64 text, so one altered character
    // in a data line makes the two values differ.
    QCOMPARE(stated, crc24(QByteArray::fromBase64(data)));
}

void TestAbout::secondCreditLineReplacesTheFirstKey() {
    AboutDialog about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    clickLabel(about, "Label10");
    const QString first = keyBox(about);
    clickLabel(about, "Label8");
    const QString second = keyBox(about);
    QVERIFY(keyBoxShown(about));
    QVERIFY(first != second);
    // The second block alone has 303 characters. Had it been appended to the first, the box would
    // hold 359 + 303 = 662.
    QCOMPARE(second.size(), 303);
    clickLabel(about, "Label10");
    QCOMPARE(keyBox(about), first);
}

// Each string picks a branch in the test below. "Label9" happens to be the object name of the
// clicked label as well, while the last row is reached through the final else.
void TestAbout::keyBoxIsHiddenAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the background") << "background";
    QTest::newRow("click on the description line") << "Label9";
    QTest::newRow("key typed in the key box") << "key in box";
    QTest::newRow("double click in the key box") << "double click";
    QTest::newRow("key typed to the window itself") << "key to window";
}

void TestAbout::keyBoxIsHiddenAgain() {
    QFETCH(QString, how);
    AboutDialog about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    clickLabel(about, "Label10");
    QVERIFY(keyBoxShown(about));
    auto* text1 = control<QPlainTextEdit>(about, "Text1");

    if (how == u"background") {
        // The margin left of the texts belongs to the window alone.
        const QPoint margin(2, about.height() / 2);
        // Makes sure the point hits no child widget. If the layout ever grew into the margin, the
        // click would test something else, and this line reports it.
        QCOMPARE(about.childAt(margin), nullptr);
        QTest::mouseClick(&about, Qt::LeftButton, {}, margin);
    } else if (how == u"Label9") {
        clickLabel(about, "Label9");
    } else if (how == u"key in box") {
        QTest::keyClick(text1, Qt::Key_X);
    } else if (how == u"double click") {
        // A scroll area receives its mouse events through its viewport, so the double click has to
        // be sent there and not to the text box itself.
        QTest::mouseDClick(text1->viewport(), Qt::LeftButton);
    } else {
        // Sent straight to the dialog, past the key box that has the focus, to cover the window's
        // own key handling.
        QTest::keyClick(&about, Qt::Key_X);
    }
    QVERIFY(!keyBoxShown(about));
    QVERIFY2(about.isVisible(), "only OK closes the window");

    // It can be shown again afterwards.
    clickLabel(about, "Label8");
    QVERIFY(keyBoxShown(about));
}

// Counterpart of the test above: Shift and Down produce no character, so reading or scrolling the
// key with the keyboard must not make it vanish.
void TestAbout::keyBoxStaysForKeysThatTypeNothing() {
    AboutDialog about(nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    clickLabel(about, "Label10");
    auto* text1 = control<QPlainTextEdit>(about, "Text1");
    const QString shown = keyBox(about);
    QTest::keyClick(text1, Qt::Key_Shift);
    QTest::keyClick(text1, Qt::Key_Down);
    // Other texts are no background: a click on one leaves the key box.
    clickLabel(about, "Label1");
    QVERIFY(keyBoxShown(about));
    QCOMPARE(keyBox(about), shown);
}

// The PGP command line window lives on between openings of the About window, so the last
// parameters are there again.
void TestAbout::versionLineOpensTheKeptCommandLineWindow() {
    PgpFixture pgp;
    QWidget owner;
    // The owner widget is the parent and deletes this window, not the About dialog. QPointer turns
    // null if the window is destroyed early, which the test relies on below. The fixture is
    // declared before the owner, so it outlives the window that was built on its parts.
    QPointer<PgpCommandLineWindow> commandLine = new PgpCommandLineWindow(
        pgp.state, pgp.driver, pgp.runner, pgp.dialogs, pgp.prompts, &owner);

    QString parametersOnReopening;
    const auto openCommandLine = [](QDialog& about) { clickLabel(about, "Label1"); };
    const auto closeAbout = [](QDialog& about) {
        QTest::mouseClick(control<QPushButton>(about, "Command1"), Qt::LeftButton);
    };
    {
        // The answers stand in the order in which the dialogs appear: the About window first, then
        // the window that the click on Label1 brings up. The first answer must end by closing
        // About, or exec() would not return.
        ModalAnswer answers({[&](QDialog& about) {
                                 openCommandLine(about);
                                 closeAbout(about);
                             },
                             [](QDialog& shown) {
                                 QTest::keyClicks(control<QLineEdit>(shown, "Text1"), u"-kv"_s);
                                 QTest::mouseClick(control<QPushButton>(shown, "Command2"),
                                                   Qt::LeftButton);
                             }});
        AboutDialog about(commandLine, &owner);
        about.exec();
        QVERIFY(answers.answered());
    }
    // The About dialog went out of scope at the brace above, so this shows that destroying it
    // leaves the command line window alive.
    QVERIFY2(!commandLine.isNull(), "the command line window went with the About window");
    QVERIFY(!commandLine->isVisible());
    {
        ModalAnswer answers({[&](QDialog& about) {
                                 openCommandLine(about);
                                 closeAbout(about);
                             },
                             [&](QDialog& shown) {
                                 // Copied to an outer variable and compared later, because a
                                 // failing QCOMPARE inside the lambda would leave only the lambda
                                 // and not the test.
                                 parametersOnReopening = control<QLineEdit>(shown, "Text1")->text();
                                 QTest::mouseClick(control<QPushButton>(shown, "Command2"),
                                                   Qt::LeftButton);
                             }});
        AboutDialog about(commandLine, &owner);
        about.exec();
        QVERIFY(answers.answered());
    }
    QCOMPARE(parametersOnReopening, u"-kv"_s);
    // Typing parameters and closing with Command2 must not start PGP on either opening.
    QVERIFY(pgp.runs().isEmpty());
}

void TestAbout::okCloses() {
    AboutDialog about(nullptr);
    // Set up before exec(), which blocks until the dialog closes.
    ModalAnswer answer([](QDialog& shown) {
        QTest::mouseClick(control<QPushButton>(shown, "Command1"), Qt::LeftButton);
    });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    QVERIFY(answer.answered());
}

// The Help menu's "About..." item, and from there the main window's PGP command line window.
void TestAbout::helpAboutOpensItOverTheMainWindow() {
    PgpFixture pgp;
    RecordingHelpViewer help;
    MainWindow window({pgp.state, pgp.prompts, pgp.clipboard, help, pgp.dialogs});
    MainWindowTestParts parts(
        {pgp.state, window, pgp.prompts, pgp.clipboard, pgp.dialogs, pgp.runner});
    QPointer<PgpCommandLineWindow> commandLine = &parts.pgpCommandLine;

    // Filled in while the dialog is open, so that its destruction can be seen afterwards. The
    // title is copied separately for the same reason: it can't be read from a deleted window.
    QPointer<QDialog> about;
    QString aboutTitle;
    bool commandLineShown = false;
    ModalAnswer answers(
        {[&](QDialog& shown) {
             about = &shown;
             aboutTitle = shown.windowTitle();
             clickLabel(shown, "Label1");
             QTest::mouseClick(control<QPushButton>(shown, "Command1"), Qt::LeftButton);
         },
         [&](QDialog& shown) {
             // Compares addresses, not titles: the window shown must be the very one held by the
             // parts, since a fresh one would have lost the earlier parameters.
             commandLineShown = &shown == commandLine.data();
             QTest::mouseClick(control<QPushButton>(shown, "Command2"), Qt::LeftButton);
         }});
    // The checks follow without any wait, so trigger() has to return only after both dialogs were
    // answered and closed.
    window.menuAction(u"HelpAbout"_s)->trigger();
    QVERIFY(answers.answered());
    QCOMPARE(aboutTitle, u"About Nimbrel"_s);
    QVERIFY(commandLineShown);
    QVERIFY2(about.isNull(), "the About window is destroyed when it closes");
    QVERIFY(!commandLine.isNull());
}

// Provides main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAbout)
#include "test_about_dialog.moc"
