// The nym wizard's windows over the real main window under the offscreen platform: the steps
// in order with their captions and placement, the nym stored in step 1, the masked passphrase,
// the request composed from what the main window holds in step 5, and Cancel at any step.

#include "core/nym/NymAccount.h"
#include "core/pgp/PgpDriver.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ProgramConstants.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/nym/NymWizard.h"
#include "platform/HelpViewer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/WidgetLookup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The recipient the user enters; it should end up in the request's Anon-To line, or still be in
// the To field after a cancel.
const QString R = u"me@home.example"_s;
// Being non-empty, this message makes the wizard ask before it sets the text aside.
const QString Body = u"Hello server."_s + CRLF;

// The member order matters: the window refers to pgp and help, and the parts refer to the window,
// so each must be built after what it uses and is destroyed before it.
struct Fixture {
    PgpFixture pgp;
    RecordingHelpViewer help;
    MainWindow window{{pgp.state, pgp.prompts, pgp.clipboard, help, pgp.dialogs}};
    // The window's PGP driver and nym wizard run the stand-in PGP program of the fixture.
    MainWindowTestParts parts{
        {pgp.state, window, pgp.prompts, pgp.clipboard, pgp.dialogs, pgp.runner}};

    Fixture() {
        pgp.state.SettingsFilePath = pgp.dir.filePath(u"NIMBREL.INI"_s);
        window.clearSelector();
        window.addSelectorItem(u"none"_s);
        window.selectSelectorItem(0);
        window.setBodyText(Body);
        // A known position away from the screen's origin, so that a step placed beside the window
        // can be told from one left at 0,0.
        window.move(40, 30);
        window.show();
    }

    QString settingsFile() const {
        // Carriage returns are dropped so that expected texts can be written with "\n" alone. A
        // file that does not exist yet reads as an empty string, which is how the tests see that
        // nothing was stored.
        QFile file(pgp.state.SettingsFilePath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).remove(u'\r')
                                              : QString();
    }
};

// The wizard window of that name that is on the screen, or nullptr.
QDialog* shown(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt also lists top-level widgets that are hidden, so a step that was closed but not yet
        // deleted must not count as shown.
        if (widget->isVisible() && widget->objectName() == QLatin1String(name)) {
            return qobject_cast<QDialog*>(widget);
        }
    }
    return nullptr;
}

QStringList shownWizardWindows() {
    // The names come out in step order, so comparing the list with a single name proves both that
    // this step is open and that the others are gone.
    QStringList names;
    for (const char* name : {"Form4", "Form18", "Form19", "Form20", "Form21", "Form22"}) {
        if (shown(name) != nullptr) {
            names.append(QLatin1String(name));
        }
    }
    return names;
}

void press(QWidget* window, const char* button) {
    // The click is delivered synchronously: whatever the button's handler does, including a PGP
    // run, is over when this returns. A disabled button ignores it.
    QTest::mouseClick(control<QPushButton>(*window, button), Qt::LeftButton);
}

// Opens the wizard and presses Next through to the window of that name.
QDialog* walkTo(Fixture& f, const char* name) {
    f.window.menuAction(u"TransferNym"_s)->trigger();
    for (const char* step : {"Form4", "Form18", "Form19", "Form20", "Form21", "Form22"}) {
        QDialog* window = shown(step);
        // The named step is returned before its own Next is pressed. For "Form19" the loop presses
        // Next on Form4, fills in and leaves Form18, then returns Form19. A step that failed to
        // open gives nullptr, which callers check.
        if (window == nullptr || qstrcmp(step, name) == 0) {
            return window;
        }
        // Step 1 refuses to go on without a nym, so the walk has to enter one.
        if (qstrcmp(step, "Form18") == 0) {
            control<QLineEdit>(*window, "Text2")->setText(u"jdoe"_s);
        }
        press(window, "Command1");
    }
    // Reached only when the name is not one of the six steps; the walk has then pressed Next on
    // the last one too.
    return nullptr;
}

}  // namespace

class TestNymWizard : public QObject {
    Q_OBJECT

  private slots:
    // Done here and not at the end of a test, because a failed check returns early and would leave
    // the slow PGP mode set for the tests that follow.
    void cleanup() { qunsetenv("FAKE_PGP_MODE"); }
    void stepsOpenInOrder();
    void emptyNymKeepsStepOne();
    void requestFromTheMainWindow();
    void nextWaitsForOtherPgpRuns();
    void keepingTheMessageDoesNotStart();
    void cancelEndsTheWizard_data();
    void cancelEndsTheWizard();
    void standsBesideTheMainWindowOnWideScreens_data();
    void standsBesideTheMainWindowOnWideScreens();
};

void TestNymWizard::stepsOpenInOrder() {
    Fixture f;
    // The frame's x plus its width is the first pixel to the right of the window; QRect::right()
    // would be one less.
    const QPoint beside(f.window.frameGeometry().x() + f.window.frameGeometry().width(),
                        f.window.frameGeometry().y());
    struct Step {
        const char* name;
        QString caption;
        // Whether the wizard positions this step itself, beside the main window.
        bool placed;
    };
    const QList<Step> steps = {
        {"Form4", u"nym@"_s + NymServerHost(), false},
        {"Form18", u"Creating a Nym - Step 1"_s, false},
        {"Form19", u"Nym - Step 2"_s, true},
        {"Form20", u"Nym - Step 3"_s, true},
        {"Form21", u"Creating a Nym - Step 4"_s, false},
        {"Form22", u"Nym - Step 5"_s, true},
    };
    f.window.menuAction(u"TransferNym"_s)->trigger();
    for (const Step& step : steps) {
        QDialog* window = shown(step.name);
        QVERIFY2(window != nullptr, step.name);
        // Exactly one step may be visible, so moving on must also take the previous window away.
        QCOMPARE(shownWizardWindows(), QStringList{QLatin1String(step.name)});
        QCOMPARE(window->windowTitle(), step.caption);
        QVERIFY(!window->isModal());
        // Qt sets WA_Moved when a window is given an explicit position, which separates the steps
        // the wizard places from those left to the window system.
        QCOMPARE(window->testAttribute(Qt::WA_Moved), step.placed);
        if (step.placed) {
            QCOMPARE(window->pos(), beside);
        }
        QCOMPARE(control<QPushButton>(*window, "Command1")->text(), u"Next"_s);
        QCOMPARE(control<QPushButton>(*window, "Command2")->text(), u"Cancel"_s);
        // Next on the last step would make the request, which another test covers.
        if (qstrcmp(step.name, "Form22") == 0) {
            break;
        }
        if (qstrcmp(step.name, "Form18") == 0) {
            control<QLineEdit>(*window, "Text2")->setText(u"jdoe"_s);
        }
        press(window, "Command1");
    }
    // The main window stays usable beside the wizard.
    QVERIFY(f.window.isEnabled());
    // Choosing the menu item again while step 5 is still open brings up the introduction.
    QCOMPARE(control<QLabel>(*walkTo(f, "Form4"), "Label2")->text(),
             u"There are several steps in creating a nym account.  Just follow the directions in "
             "the next few dialog boxes.  Start by clicking Next."_s);
}

void TestNymWizard::emptyNymKeepsStepOne() {
    Fixture f;
    f.window.setBodyText(QString());  // nothing to set aside, so no question
    QDialog* step1 = walkTo(f, "Form18");
    QVERIFY(step1 != nullptr);
    control<QLineEdit>(*step1, "Text1")->setText(u"John Doe"_s);
    press(step1, "Command1");
    QCOMPARE(f.pgp.prompts.messageTexts(),
             QStringList{u"You need to provide a nym to continue."_s});
    // The refusal leaves step 1 open, and the name typed in Text1 is not stored on its own.
    QCOMPARE(shownWizardWindows(), QStringList{u"Form18"_s});
    QCOMPARE(f.settingsFile(), QString());

    QTest::keyClicks(control<QLineEdit>(*step1, "Text2"), u"jdoe"_s);
    // The full name is optional: with it cleared, step 1 goes on and stores an empty fullNym
    // beside the nym.
    control<QLineEdit>(*step1, "Text1")->clear();
    press(step1, "Command1");
    QCOMPARE(shownWizardWindows(), QStringList{u"Form19"_s});
    QCOMPARE(f.settingsFile(), u"[NYMSRV]\nnym=jdoe\nfullNym=\n"_s);
}

void TestNymWizard::requestFromTheMainWindow() {
    Fixture f;
    qputenv("FAKE_PGP_MODE", "sleep:0.3");
    QDialog* step4 = walkTo(f, "Form21");
    QVERIFY(step4 != nullptr);
    auto* passphrase = control<QLineEdit>(*step4, "Text2");
    QCOMPARE(passphrase->echoMode(), QLineEdit::Password);
    QVERIFY(QFontInfo(passphrase->font()).fixedPitch());
    QTest::keyClicks(passphrase, u"not my PGP one"_s);
    press(step4, "Command1");
    // Between the steps the user fills in the main window.
    f.window.setToText(R);

    QDialog* step5 = shown("Form22");
    QVERIFY(step5 != nullptr);
    // Each flag starts at the value the test rejects, so a timer that never fires fails the test.
    bool nextDuringRun = true;
    bool cancelDuringRun = true;
    bool encryptDuringRun = true;
    // The lambda captures locals by reference, which holds because the press below returns only
    // after the run, while events are still processed. The timer must be started before that
    // press.
    QTimer::singleShot(100, [&] {
        nextDuringRun = control<QPushButton>(*step5, "Command1")->isEnabled();
        cancelDuringRun = control<QPushButton>(*step5, "Command2")->isEnabled();
        encryptDuringRun = f.window.menuAction(u"PGPEncrypt"_s)->isEnabled();
        step5->close();  // stays: its request is being made
    });
    press(step5, "Command1");
    QVERIFY(!nextDuringRun);
    QVERIFY(!cancelDuringRun);
    QVERIFY(!encryptDuringRun);
    QVERIFY(f.window.menuAction(u"PGPEncrypt"_s)->isEnabled());

    const QString server = u"Pseudonymous Remailer <"_s + NymAliasAddress() + u">"_s;
    // The server replaces the user's recipient in the To field; the recipient moves into the
    // encrypted request as its Anon-To line.
    QCOMPARE(f.window.toText(), server);
    QCOMPARE(f.window.bodyText(),
             ScriptedEncryptor::armoured(server, u"From: jdoe@"_s + NymServerHost() + CRLF +
                                                     u"New-Password: not my PGP one"_s + CRLF +
                                                     u"Reply-Block:"_s + CRLF + u"::"_s + CRLF +
                                                     u"Anon-To: "_s + R + CRLF + CRLF));
    QCOMPARE(shownWizardWindows(), QStringList{});
    // The passphrase belongs in the request alone and must not reach the settings file.
    QVERIFY(!f.settingsFile().contains(u"not my PGP one"_s));

    // The user's own message was set aside when the wizard started, and comes back once the
    // request has gone out.
    QCOMPARE(f.pgp.prompts.records.first().buttons, PromptButtons::YesNo);
    // Emitting the signal by hand stands for a completed delivery, so no mail server is needed.
    emit f.parts.smtp.mailSent();
    QCOMPARE(f.window.bodyText(), Body);
}

void TestNymWizard::nextWaitsForOtherPgpRuns() {
    Fixture f;
    QDialog* step5 = walkTo(f, "Form22");
    QVERIFY(step5 != nullptr);
    // Set after the walk, so only the key list refresh below is slowed down.
    qputenv("FAKE_PGP_MODE", "sleep:0.3");
    bool nextDuringRun = true;
    // Cancel starts as false because here it is expected to stay enabled: the run is not the
    // wizard's own request, so the user may still leave.
    bool cancelDuringRun = false;
    QTimer::singleShot(100, [&] {
        nextDuringRun = control<QPushButton>(*step5, "Command1")->isEnabled();
        cancelDuringRun = control<QPushButton>(*step5, "Command2")->isEnabled();
    });
    // Returns when the PGP run is over, so both flags have been filled in by then, and Next must
    // be available again.
    f.parts.pgp.RefreshKeyList();
    QVERIFY(!nextDuringRun);
    QVERIFY(cancelDuringRun);
    QVERIFY(control<QPushButton>(*step5, "Command1")->isEnabled());
}

void TestNymWizard::keepingTheMessageDoesNotStart() {
    Fixture f;
    // Queued before the trigger because the question is asked, and answered, while the trigger
    // runs.
    f.pgp.prompts.messageAnswers.enqueue(PromptAnswer::No);

    f.window.menuAction(u"TransferNym"_s)->trigger();

    QCOMPARE(shownWizardWindows(), QStringList{});
    QCOMPARE(f.window.bodyText(), Body);

    // With an empty message nothing is asked.
    f.window.setBodyText(QString());
    f.window.menuAction(u"TransferNym"_s)->trigger();
    QCOMPARE(shownWizardWindows(), QStringList{u"Form4"_s});
    // Still the one record from the first attempt, so the second start asked nothing.
    QCOMPARE(f.pgp.prompts.records.size(), 1);
    press(shown("Form4"), "Command2");
}

void TestNymWizard::cancelEndsTheWizard_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("how");
    QTest::newRow("intro, Cancel") << u"Form4"_s << u"Cancel"_s;
    QTest::newRow("step 2, Cancel") << u"Form19"_s << u"Cancel"_s;
    QTest::newRow("step 3, Escape") << u"Form20"_s << u"Escape"_s;
    QTest::newRow("step 5, close button") << u"Form22"_s << u"close"_s;
}

void TestNymWizard::cancelEndsTheWizard() {
    QFETCH(QString, step);
    QFETCH(QString, how);
    Fixture f;
    f.window.setToText(R);
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid for the whole walk.
    QDialog* window = walkTo(f, step.toLatin1().constData());
    QVERIFY(window != nullptr);
    // The wizard works on an empty message meanwhile.
    QCOMPARE(f.window.bodyText(), QString());
    if (how == u"Cancel"_s) {
        press(window, "Command2");
    } else if (how == u"Escape"_s) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        window->close();
    }
    QCOMPARE(shownWizardWindows(), QStringList{});
    // Leaving at any of these steps comes before the first PGP run, even at step 5, where only
    // Next starts one.
    QVERIFY(f.pgp.runner.commandLines.isEmpty());
    QCOMPARE(f.window.bodyText(), Body);
    QCOMPARE(f.window.toText(), R);
    // What step 1 stored stays.
    QCOMPARE(f.settingsFile().contains(u"nym=jdoe"_s), step != u"Form4"_s);
}

void TestNymWizard::standsBesideTheMainWindowOnWideScreens_data() {
    QTest::addColumn<int>("screenTwips");
    QTest::addColumn<bool>("beside");
    // The limit is inclusive. At 15 twips to the pixel, 9600 is 640 pixels and 9585 is one pixel
    // less.
    QTest::newRow("narrower") << 9585 << false;
    QTest::newRow("exactly 9600") << 9600 << true;
    QTest::newRow("wider") << 19200 << true;
}

void TestNymWizard::standsBesideTheMainWindowOnWideScreens() {
    QFETCH(int, screenTwips);
    QFETCH(bool, beside);
    const QRect mainFrame(120, 80, 600, 470);
    const std::optional<QPoint> place = NymWizard::besideMainWindow(screenTwips, mainFrame);
    QCOMPARE(place.has_value(), beside);
    // The frame starts at 120 and is 600 wide, so the place is x = 720, with the top edge kept at
    // 80.
    if (beside) {
        QCOMPARE(*place, QPoint(720, 80));
    }
}

QTEST_MAIN(TestNymWizard)
#include "test_nym_wizard.moc"
