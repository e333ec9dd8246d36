// The real main window under the offscreen platform: its controls, its message model and the
// commands of its menu items, buttons and captions.

#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/StartupWindows.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/CompleteBuildCases.h"
#include "tests/support/MainWindowBench.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Builds a real main window on a scripted bench and drives it by menu action, button click or
// model call, then compares the widgets, the window's model accessors and the application state.
// QtTest runs init before each test function or data row and cleanup after it, so the cases share
// nothing through the window, and a test that needs a setting makes it itself. Prompts, engine
// dialogs, the encryptor, the clipboard and the help viewer come from the bench, and answers must
// be queued before the command that asks for them. Sending runs through the real SMTP client
// against a local server that hangs up.
class TestForm1Commands : public QObject {
    Q_OBJECT

  private slots:
    // Runs again for each data row, not just once per function, so check marks and text left by
    // one row cannot reach the next. The directory is set through the bench's callback, and
    // helpAndFeedback later expects it in the help file's path.
    void init() {
        m_bench = std::make_unique<MainWindowBench>(
            [](AppState& state) { state.ProgramDirectory = QStringLiteral("/opt/nimbrel-home"); });
        // Fills the selector from the remailer list, as start-up's menu options do.
        trigger("RemailersCP");
    }

    // QtTest calls this after a failed test too, so the window and its parts are gone before init
    // builds the next bench.
    void cleanup() { m_bench.reset(); }

    // A placement stored on a larger screen, or damaged, still opens the window on this one.
    void storedPlacementStaysOnTheScreen_data() {
        // The values streamed into each row must follow this column order, so the vertical
        // position comes before the horizontal one. All four are in twips.
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("far right and below") << 1000000 << 1000000 << 9000 << 7100;
        QTest::newRow("far left and above") << -1000000 << -1000000 << 9000 << 7100;
        QTest::newRow("larger than the screen") << 0 << 0 << 1000000 << 1000000;
    }

    void storedPlacementStaysOnTheScreen() {
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, height);
        MainWindow& window = m_bench->window;
        // Goes through the same kind of setters a restored placement would use. Position is set
        // before size, so a window that fitted at its old size must still be inside the screen
        // after it has grown; only the end result is checked.
        MainWindowPlacement placement(window);
        placement.setTopLeftTwips(top, left);
        placement.setWidthTwips(width);
        placement.setHeightTwips(height);
        const QRect area = window.screen()->availableGeometry();
        // The whole client rectangle has to lie inside the available area, not just a corner of
        // it. The message prints position and size in pixels, since a bare false would not show
        // which edge went over.
        QVERIFY2(area.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(window.x())
                                                                  .arg(window.y())
                                                                  .arg(window.width())
                                                                  .arg(window.height())));
    }

    void controlsHaveTheirDesign_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The rectangle holds x, y, width and height in twips, not pixels. A width of 0 marks a
        // row whose size the test leaves alone.
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Label1") << "Label1"
                                << "To:" << QRect(360, 165, 0, 0) << false;
        QTest::newRow("Combo2") << "Combo2"
                                << "" << QRect(2040, 120, 6135, 330) << false;
        QTest::newRow("Label4") << "Label4"
                                << "BCC:" << QRect(360, 1245, 0, 0) << false;
        QTest::newRow("Text6") << "Text6"
                               << "" << QRect(2040, 1920, 0, 0) << false;
        QTest::newRow("Label8") << "Label8"
                                << "none" << QRect(360, 1965, 0, 0) << false;
        QTest::newRow("Combo1") << "Combo1"
                                << "" << QRect(1560, 2520, 6615, 330) << true;
        QTest::newRow("Command1") << "Command1"
                                  << "?" << QRect(8205, 2520, 315, 330) << true;
        QTest::newRow("Command2") << "Command2"
                                  << "Send" << QRect(1560, 2880, 615, 300) << true;
        QTest::newRow("Label13") << "Label13"
                                 << "e-mail status" << QRect(2265, 2925, 6270, 255) << true;
        QTest::newRow("Label14") << "Label14"
                                 << "ENCRYPT NYM MESSAGE BEFORE SENDING"
                                 << QRect(3450, 2925, 3855, 255) << false;
        QTest::newRow("Label9") << "Label9"
                                << " Last Updated - 2/1/95 - 11:00 AM"
                                << QRect(5280, 2880, 3255, 255) << false;
        QTest::newRow("Label5") << "Label5"
                                << "Message:" << QRect(360, 2910, 0, 0) << true;
        QTest::newRow("Text5") << "Text5"
                               << "" << QRect(360, 3240, 8175, 3030) << true;
    }

    // Positions convert from twips with the screen's resolution (a zero size is not checked).
    void controlsHaveTheirDesign() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(bool, shown);
        auto* w = m_bench->window.findChild<QWidget*>(name);
        QVERIFY(w != nullptr);
        // The window is not shown in this test, so isVisible would be false for every control.
        // isHidden reports the control's own setting, whatever the state of its parent.
        QCOMPARE(!w->isHidden(), shown);
        // Captions are compared for labels and push buttons only. For the combo boxes and edits
        // the empty caption in the row is a filler that nothing reads.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QCOMPARE(label->text(), caption);
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(button->text(), caption);
        }
        // Uses the window's own conversion so that the expected values follow the resolution in
        // use. At 96 dots per inch a pixel is 15 twips, so a left edge of 360 twips lands on pixel
        // 24.
        const auto px = [this](int t) { return m_bench->window.twipsToPixels(t); };
        QCOMPARE(w->x(), px(twips.x()));
        QCOMPARE(w->y(), px(twips.y()));
        // The width decides for both dimensions: a row with width 0 has its height skipped as
        // well.
        if (twips.width() > 0) {
            QCOMPARE(w->width(), px(twips.width()));
            QCOMPARE(w->height(), px(twips.height()));
        }
    }

    void fontsAndColours() {
        // QFontInfo describes the font the system really matched, while QFont would only repeat
        // what was asked for. A missing fixed-pitch family therefore shows up here.
        const auto fixed = [this](const char* name) {
            return QFontInfo(m_bench->window.findChild<QWidget*>(QLatin1String(name))->font())
                .fixedPitch();
        };
        QVERIFY(fixed("Text5"));
        QVERIFY(fixed("Combo1"));
        QVERIFY(fixed("Combo2"));
        QVERIFY(fixed("Text2"));
        auto* body = m_bench->window.findChild<QPlainTextEdit*>(QStringLiteral("Text5"));
        QCOMPARE(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        auto* reminder = m_bench->window.findChild<QLabel*>(QStringLiteral("Label14"));
        QCOMPARE(reminder->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(m_bench->window.windowTitle(), QStringLiteral("Nimbrel 2.5b"));
        // The remailer selector only offers its list, while the To: box must also accept an
        // address that is typed in.
        QVERIFY(!m_bench->window.findChild<QComboBox*>(QStringLiteral("Combo1"))->isEditable());
        QVERIFY(m_bench->window.findChild<QComboBox*>(QStringLiteral("Combo2"))->isEditable());
    }

    // The body keeps CRLF line ends and caret positions count them.
    void bodyModel() {
        m_bench->window.setBodyText(QStringLiteral("one\r\ntwo\r\n"));
        QCOMPARE(m_bench->window.bodyText(), QStringLiteral("one\r\ntwo\r\n"));
        // Setting the body leaves the caret at the start, not after the new text.
        QCOMPARE(m_bench->window.caretPosition(), 0);
        // Each line end counts as two characters, so position 5 is just after "one\r\n", at the
        // start of "two". Inserting the five characters of "new\r\n" then moves the caret to 10,
        // the start of "two" again.
        m_bench->window.setCaretPosition(5);
        m_bench->window.insertAtCaret(QStringLiteral("new\r\n"));
        QCOMPARE(m_bench->window.bodyText(), QStringLiteral("one\r\nnew\r\ntwo\r\n"));
        QCOMPARE(m_bench->window.caretPosition(), 10);
        auto* body = m_bench->window.findChild<QPlainTextEdit*>(QStringLiteral("Text5"));
        // The edit itself holds a single newline per line end. The CRLF form exists only in the
        // window's model, so positions taken from the widget differ from the model's by one for
        // each line before them.
        QCOMPARE(body->toPlainText(), QStringLiteral("one\nnew\ntwo\n"));
    }

    void headerModel() {
        // Row numbers do not match the numbers in the control names: row 5 is the pair Label7 and
        // Text1. Look the pair up before relying on a name.
        m_bench->window.setHeaderCaption(5, QStringLiteral("Reply-To:"));
        m_bench->window.setHeaderVisible(5, true);
        QCOMPARE(m_bench->window.findChild<QLabel*>(QStringLiteral("Label7"))->text(),
                 QStringLiteral("Reply-To:"));
        QVERIFY(!m_bench->window.findChild<QWidget*>(QStringLiteral("Text1"))->isHidden());
        m_bench->window.setHeaderText(5, QStringLiteral("me@example.org"));
        QCOMPARE(m_bench->window.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
                 QStringLiteral("me@example.org"));

        m_bench->window.setToText(QStringLiteral("typed@example.net"));
        // QComboBox tends to make the first item added to an empty list the current one, which in
        // an editable box would overwrite what was typed. The typed address has to survive the
        // addition.
        m_bench->window.addAddressBookItem(QStringLiteral("book@example.com"));
        QCOMPARE(m_bench->window.toText(), QStringLiteral("typed@example.net"));
        QCOMPARE(m_bench->window.addressBookItems(),
                 QStringList{QStringLiteral("book@example.com")});
    }

    // The gateway route opens the gateway list; its OK keeps the route.
    void remailerTypeWhileGatewayChecked() {
        // Must come before the trigger, because the trigger does not return until the dialog has
        // closed. The answer is given from a timer that fires inside the dialog's own event loop.
        answerNextDialog(true);
        trigger("USENETGate");
        QVERIFY(m_dialogTitle.contains(QStringLiteral("Gateway"), Qt::CaseInsensitive));
        QVERIFY(action("USENETGate")->isChecked());
        QCOMPARE(m_bench->state.NewsPostType, NewsGateway);
        // Changing the remailer type takes away the route that belonged to the old one: the
        // gateway item is unchecked and hidden, the route falls back to none, and the other type's
        // own news item appears instead.
        trigger("RemailersAnonSend");
        QVERIFY(action("RemailersAnonSend")->isChecked());
        QVERIFY(!action("RemailersCP")->isChecked());
        QVERIFY(action("USENETNone")->isChecked());
        QVERIFY(!action("USENETGate")->isChecked());
        QVERIFY(!action("USENETGate")->isVisible());
        QVERIFY(action("UseNetAnonSend")->isVisible());
        QVERIFY(!action("OptionsAdv")->isEnabled());
        // The state must agree with the check marks, since both are changed by the one command.
        QCOMPARE(m_bench->state.NewsPostType, NewsNone);
        QCOMPARE(m_bench->state.RemailerType, AnonSendType);
    }

    // A check item clicked twice comes back to where it was; exclusive items stay checked.
    void checkItemsToggle() {
        trigger("PGPSelf");
        QVERIFY(action("PGPSelf")->isChecked());
        trigger("PGPSelf");
        QVERIFY(!action("PGPSelf")->isChecked());
        // init has already checked this item, so this is a second click on it. A plain check item
        // would now be off; this one has to stay on.
        trigger("RemailersCP");
        QVERIFY(action("RemailersCP")->isChecked());
        trigger("RemailersPGP");
        QVERIFY(action("RemailersPGP")->isChecked());
        // Two fixed entries come before the remailers, so the first remailer has index 2. Other
        // tests here select index 2 for that reason.
        QCOMPARE(m_bench->window.selectorItems(),
                 (QStringList{u"none"_s, u"chain"_s, m_bench->state.List1.first()}));
    }

    void appendInfoResetsNewsRoute_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("resets");
        // The three commands build the same chain and differ only in what happens to the news
        // route afterwards.
        QTest::newRow("Append info") << "ReamilerAppend" << true;
        QTest::newRow("Append and send") << "TransferAS" << false;
        QTest::newRow("Append and transfer") << "TransferAT" << false;
    }

    void appendInfoResetsNewsRoute() {
        QFETCH(QString, command);
        QFETCH(bool, resets);
        // The recipient has to be in place before the command runs: the build moves it into the
        // Request-Remailing-To line of the body and puts the remailer's address in the To: box.
        m_bench->window.setToText(QStringLiteral("final@example.com"));
        m_bench->window.selectSelectorItem(2);
        trigger("UseNetAnonSend");
        action(command)->trigger();
        // The chain was built for the remailer...
        QCOMPARE(m_bench->window.toText(), QStringLiteral("remailer@example.org"));
        QVERIFY(m_bench->window.bodyText().contains(
            QStringLiteral("Request-Remailing-To: final@example.com\r\n")));
        // ...and only "Append info" went back to no news route.
        QCOMPARE(action("USENETNone")->isChecked(), resets);
        QCOMPARE(action("UseNetAnonSend")->isChecked(), !resets);
        QCOMPARE(m_bench->state.NewsPostType, resets ? NewsNone : NewsAnonSend);
    }

    // What a finished send or PGP run left on the status line is gone once the next action
    // starts; an action that writes nothing there leaves it empty.
    void nextActionClearsTheStatusLine_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("after a send") << "Mail successfully sent.";
        QTest::newRow("after a failed connection")
            << "Could not resolve host name.  Is Winsock running?";
    }

    void nextActionClearsTheStatusLine() {
        QFETCH(QString, left);
        // Written straight to the status line to stand for the result of an earlier run, so no
        // server or PGP run is needed.
        m_bench->window.setStatusText(left);
        m_bench->window.setToText(QStringLiteral("final@example.com"));
        m_bench->window.selectSelectorItem(2);
        trigger("ReamilerAppend");
        // Shows that the command really built the chain; without it, an empty status line would
        // say nothing about a completed action.
        QCOMPARE(m_bench->window.toText(), QStringLiteral("remailer@example.org"));
        QCOMPARE(m_bench->window.statusText(), QString());
        // A check mark is not an action: it leaves the line alone.
        m_bench->window.setStatusText(left);
        trigger("PGPSelf");
        QCOMPARE(m_bench->window.statusText(), left);
    }

    void clearAllKeepsSelectorAndChecks() {
        trigger("RemailersPGP");
        m_bench->window.selectSelectorItem(2);
        // Header rows are numbered from 1, so the loop includes HeaderRowCount itself.
        for (int r = 1; r <= MessageModel::HeaderRowCount; ++r) {
            m_bench->window.setHeaderText(r, QStringLiteral("text"));
        }
        m_bench->window.setBodyText(QStringLiteral("body"));
        trigger("EditClrAll");
        // The five line edits are read directly, so text left in a widget is caught even if the
        // model reports it empty. The To: row is a combo box and is checked through toText
        // instead.
        for (const char* field : {"Text1", "Text2", "Text3", "Text4", "Text6"}) {
            QCOMPARE(m_bench->window.findChild<QLineEdit*>(QLatin1String(field))->text(),
                     QString());
        }
        QCOMPARE(m_bench->window.toText(), QString());
        QCOMPARE(m_bench->window.bodyText(), QString());
        // The selector and both check marks describe how to send, not the message itself, so
        // clearing must not touch them.
        QCOMPARE(m_bench->window.selectorText(), m_bench->state.List1.first());
        QVERIFY(action("RemailersPGP")->isChecked());
        QVERIFY(action("RemailersCP")->isChecked());
    }

    // A cleared window is a new message: the caret waits in its first field shown. No, or a
    // box that did not need to ask, leaves it; nothing cleared leaves the focus where it was.
    void clearAllStartsAtTheFirstField_data() {
        QTest::addColumn<bool>("toShown");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("focused");
        // With the To: row hidden, the next row shown is the subject, Text2. After No, the focus
        // is expected where the test put it, in the body Text5.
        QTest::newRow("Yes, To: shown") << true << PromptAnswer::Yes << u"Combo2"_s;
        QTest::newRow("Yes, To: hidden") << false << PromptAnswer::Yes << u"Text2"_s;
        QTest::newRow("No") << true << PromptAnswer::No << u"Text5"_s;
    }

    void clearAllStartsAtTheFirstField() {
        QFETCH(bool, toShown);
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, focused);
        MainWindow& window = m_bench->window;
        for (int r = 1; r <= 2; ++r) {
            window.setHeaderCaption(r, r == 1 ? u"To:"_s : u"Subject:"_s);
            // Row 2 is shown in every case and row 1 only when the data asks for it, which moves
            // the first shown field from Combo2 to Text2.
            window.setHeaderVisible(r, r == 2 || toShown);
        }
        window.setHeaderText(2, u"a subject"_s);
        window.setBodyText(u"body"_s);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget is null while no window of the program is active, so the focus
        // cannot be tested before activation has arrived.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* body = window.findChild<QPlainTextEdit*>(u"Text5"_s);
        // Gives the focus a known starting point, different from both fields expected after Yes,
        // so a command that moves nothing cannot pass those rows.
        body->setFocus();
        m_bench->prompts.messageAnswers.enqueue(answer);

        trigger("EditClrAll");

        QWidget* focus = QApplication::focusWidget();
        // The To: box's line edit holds the focus for the box.
        while (focus != nullptr && focus->objectName().isEmpty()) {
            focus = focus->parentWidget();
        }
        QVERIFY(focus != nullptr);
        QCOMPARE(focus->objectName(), focused);
    }

    void obscurityGreysEncryptToRemailers() {
        trigger("RemailersPGP");
        trigger("PGPObscurity");
        QVERIFY(!action("RemailersPGP")->isChecked());
        QVERIFY(!action("RemailersPGP")->isEnabled());
        // Switching the option off makes the item available again but does not bring back the
        // check it had before. The user has to choose it anew.
        trigger("PGPObscurity");
        QVERIFY(action("RemailersPGP")->isEnabled());
        QVERIFY(!action("RemailersPGP")->isChecked());
    }

    void fileInputCaptions() {
        trigger("PGPFile");
        // The same four actions serve both files and messages, and only their captions tell the
        // user which input the next run will take. The first trigger switches to files, the second
        // back to messages.
        QCOMPARE(action("PGPEncrypt")->text(), QStringLiteral("&Encrypt file..."));
        QCOMPARE(action("PGPDecrypt")->text(), QStringLiteral("&Decrypt file..."));
        QCOMPARE(action("PGPEnSign")->text(), QStringLiteral("Encrypt and &sign file..."));
        QCOMPARE(action("PGPSign")->text(), QStringLiteral("&Clear sign file..."));
        QVERIFY(action("PGPFile")->isChecked());
        trigger("PGPFile");
        QCOMPARE(action("PGPEncrypt")->text(), QStringLiteral("&Encrypt message"));
        QCOMPARE(action("PGPSign")->text(), QStringLiteral("&Clear sign message"));
        QVERIFY(!action("PGPFile")->isChecked());
    }

    void toCaptionClick_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("expectedTo");
        QTest::newRow("cancelled") << true << "kept@example.net";
        QTest::newRow("chosen") << false << "Bob <bob@example.org>";
    }

    void toCaptionClick() {
        QFETCH(bool, cancel);
        QFETCH(QString, expectedTo);
        // The answer is scripted before the click, since the click opens the chooser and takes its
        // result at once.
        if (cancel) {
            m_bench->dialogs.cancelKeyChooser();
        } else {
            m_bench->dialogs.answerKeyChooser(QStringLiteral("Bob <bob@example.org>"));
        }
        // The To: row starts hidden, as the design rows for Label1 and Combo2 show, so it is made
        // visible before its caption is clicked.
        m_bench->window.setHeaderVisible(1, true);
        m_bench->window.setToText(QStringLiteral("kept@example.net"));
        QTest::mouseClick(m_bench->window.findChild<QWidget*>(QStringLiteral("Label1")),
                          Qt::LeftButton);
        // The count is checked in the cancelled case too; otherwise an unchanged address could
        // also mean that the chooser never opened.
        QCOMPARE(m_bench->dialogs.timesShown(ScriptedEngineDialogs::Dialog::KeyChooser), 1);
        QCOMPARE(m_bench->window.toText(), expectedTo);
    }

    void nymReminder() {
        // The nym has to be set before the message is prepared. Preparing fills To: with the alias
        // address and shows the reminder.
        m_bench->state.NymName = QStringLiteral("nym");
        trigger("TransferPrepare");
        auto* reminder = m_bench->window.findChild<QWidget*>(QStringLiteral("Label14"));
        QVERIFY(!reminder->isHidden());
        QCOMPARE(m_bench->window.toText(), NymAliasAddress());
        // A click only dismisses the reminder. The later call count of 1 shows that neither the
        // click nor the two preparing commands started an encryption.
        QTest::mouseClick(reminder, Qt::LeftButton);
        QVERIFY(reminder->isHidden());

        trigger("NymPass");
        QVERIFY(!reminder->isHidden());
        trigger("TransferEncrypt");
        QVERIFY(reminder->isHidden());
        QCOMPARE(m_bench->parts.encryptor.calls.size(), 1);
        QCOMPARE(m_bench->parts.encryptor.calls.first().options, QStringLiteral("-eatw"));
    }

    void resizeSnapsToMinimum() {
        // Qt delivers a resize to a visible window right away but holds it back for a hidden one.
        // The body's size is read straight after each resize, so the window must be shown first.
        m_bench->window.show();
        m_bench->window.resize(m_bench->window.twipsToPixels(6000),
                               m_bench->window.twipsToPixels(5000));
        // A size of 6000 by 5000 twips is below the minimum in both directions, so both grow to
        // 8880 by 7035.
        QCOMPARE(m_bench->window.width(), m_bench->window.twipsToPixels(8880));
        QCOMPARE(m_bench->window.height(), m_bench->window.twipsToPixels(7035));
        auto* body = m_bench->window.findChild<QWidget*>(QStringLiteral("Text5"));
        // The body keeps fixed margins of 705 and 4005 twips in total. At the minimum that gives
        // 8175 by 3030, the size listed for Text5 in the design rows; at 12000 by 9000 it gives
        // 11295 by 4995.
        QCOMPARE(body->width(), m_bench->window.twipsToPixels(8880 - 705));
        QCOMPARE(body->height(), m_bench->window.twipsToPixels(7035 - 4005));

        m_bench->window.resize(m_bench->window.twipsToPixels(12000),
                               m_bench->window.twipsToPixels(9000));
        QCOMPARE(body->width(), m_bench->window.twipsToPixels(12000 - 705));
        QCOMPARE(body->height(), m_bench->window.twipsToPixels(9000 - 4005));

        // Maximising leaves the body as it was.
        const QSize before = body->size();
        const QSize normalSize = m_bench->window.size();
        m_bench->window.showMaximized();
        QTRY_VERIFY(m_bench->window.isMaximized());
        // Maximising can take effect in steps, with the state changing before the size. Waiting
        // for a new size keeps the body comparison from passing before the layout had any reason
        // to change.
        QTRY_VERIFY(m_bench->window.size() != normalSize);
        QCOMPARE(body->size(), before);
    }

    void clipboardOnFocusedControl() {
        m_bench->window.show();
        QVERIFY(QTest::qWaitForWindowActive(&m_bench->window));
        m_bench->window.setHeaderVisible(2, true);
        auto* subject = m_bench->window.findChild<QLineEdit*>(QStringLiteral("Text2"));
        subject->setText(QStringLiteral("hello world"));
        subject->setFocus();
        // Six characters from the start take in the blank, so the cut leaves "world" without a
        // leading space.
        subject->setSelection(0, 6);
        trigger("EditCut");
        QCOMPARE(m_bench->clipboard.text(), QStringLiteral("hello "));
        QCOMPARE(subject->text(), QStringLiteral("world"));

        auto* body = m_bench->window.findChild<QPlainTextEdit*>(QStringLiteral("Text5"));
        m_bench->window.setBodyText(QStringLiteral("ab\r\ncd"));
        body->setFocus();
        body->selectAll();
        trigger("EditCopy");
        // The edit stores single newlines, but the clipboard has to receive CRLF, the form the
        // body model uses.
        QCOMPARE(m_bench->clipboard.text(), QStringLiteral("ab\r\ncd"));
        // The text is six characters long with its CRLF, so 6 is the end. Moving the caret also
        // drops the selection, which the paste would otherwise replace instead of appending.
        m_bench->window.setCaretPosition(6);
        trigger("EditPaste");
        QCOMPARE(m_bench->window.bodyText(), QStringLiteral("ab\r\ncdab\r\ncd"));

        // The selector has no selection: the copy fails after the clipboard was emptied.
        m_bench->window.findChild<QWidget*>(QStringLiteral("Combo1"))->setFocus();
        trigger("EditCopy");
        // The list holds every message shown so far, so this also proves that the cut, copy and
        // paste above raised none.
        QCOMPARE(m_bench->prompts.messageTexts(),
                 QStringList{QStringLiteral("Invalid property value error in the copy routine.  "
                                            "Can't copy from a combo box.")});
        QCOMPARE(m_bench->clipboard.text(), QString());
    }

    void helpAndFeedback() {
        trigger("HelpInfo");
        QCOMPARE(m_bench->help.requests.size(), 1);
        // The path is the program directory given in init joined with the help file's name. The
        // bench records the request so it can be inspected here.
        QCOMPARE(m_bench->help.requests.first().helpFile,
                 QStringLiteral("/opt/nimbrel-home/NIMBREL.HLP"));
        QCOMPARE(m_bench->help.requests.first().command, HelpCommand::Contents);

        m_bench->window.show();
        QVERIFY(QTest::qWaitForWindowActive(&m_bench->window));
        // Starts with the focus away from the body, so the last check can only pass if the command
        // moved it there.
        m_bench->window.findChild<QWidget*>(QStringLiteral("Combo1"))->setFocus();
        m_bench->window.setBodyText(QStringLiteral("quoted text"));
        trigger("HelpSend");
        QCOMPARE(m_bench->window.toText(), FeedbackAddress());
        QCOMPARE(m_bench->window.headerText(2), QStringLiteral("Nimbrel feedback"));
        // Existing text is kept below the feedback text, after a blank line. The caret goes to the
        // very end, counted in the model's CRLF characters.
        QVERIFY(m_bench->window.bodyText().endsWith(QStringLiteral("\r\n\r\nquoted text")));
        QCOMPARE(m_bench->window.caretPosition(), int(m_bench->window.bodyText().size()));
        QCOMPARE(m_bench->window.focusWidget()->objectName(), QStringLiteral("Text5"));
    }

    void remailerInfoButton() {
        m_bench->window.show();
        QTest::mouseClick(m_bench->window.findChild<QWidget*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        // Clicking would leave the focus on the button; the command hands it to the selector the
        // information is about.
        QCOMPARE(m_bench->window.focusWidget()->objectName(), QStringLiteral("Combo1"));
        QCOMPARE(m_bench->prompts.records.size(), 1);
        QCOMPARE(m_bench->prompts.records.first().title, QStringLiteral("Remailer Info"));
    }

    // While a PGP run or an SMTP dialogue is in progress, the commands that would start another
    // are unavailable; the model keeps the states it was given.
    void busyCommandsUnavailable() {
        m_bench->window.setPgpBusy(true);
        QVERIFY(!action("PGPEncrypt")->isEnabled());
        QVERIFY(!action("ReamilerAppend")->isEnabled());
        // The two busy flags are independent: a PGP run blocks PGP and append commands but not a
        // plain send.
        QVERIFY(action("TransferSend")->isEnabled());
        // The window reports the state it was given, while the action shows that state combined
        // with the busy flag. Enabling an item during a run therefore changes nothing visible
        // until the run ends.
        QVERIFY(m_bench->window.isEnabled(QStringLiteral("PGPEncrypt")));
        m_bench->window.setEnabled(QStringLiteral("PGPEncrypt"), true);
        QVERIFY(!action("PGPEncrypt")->isEnabled());
        m_bench->window.setPgpBusy(false);
        QVERIFY(action("PGPEncrypt")->isEnabled());

        m_bench->window.setSmtpBusy(true);
        QVERIFY(!action("TransferSend")->isEnabled());
        // The Send button starts the same dialogue as the menu item, so both must be blocked and
        // released together.
        QVERIFY(!m_bench->window.findChild<QWidget*>(QStringLiteral("Command2"))->isEnabled());
        m_bench->window.setSmtpBusy(false);
        QVERIFY(action("TransferSend")->isEnabled());
        QVERIFY(m_bench->window.findChild<QWidget*>(QStringLiteral("Command2"))->isEnabled());
        // A disabled item stays disabled when the run ends.
        m_bench->window.setEnabled(QStringLiteral("PGPMin"), false);
        m_bench->window.setPgpBusy(true);
        m_bench->window.setPgpBusy(false);
        QVERIFY(!action("PGPMin")->isEnabled());
    }

    // A pasted line break would end a header line or an SMTP command early: every header
    // row turns it into a blank. What a server answers is shown as text, never as markup.
    void headerRowsStayOnOneLine() {
        for (const char* name : {"Text2", "Text3", "Text4", "Text1", "Text6"}) {
            auto* edit = m_bench->window.findChild<QLineEdit*>(QLatin1String(name));
            QVERIFY(edit);
            edit->setText(QStringLiteral("Lunch"));
            // A CRLF pair becomes one blank, not two, and a lone newline becomes one as well.
            // "Lunch" followed by this text thus ends as a single line with a blank at each former
            // break.
            edit->insert(QStringLiteral("\r\n.\r\nMAIL FROM:<forged@example.org>\nDATA"));
            QCOMPARE(edit->text(), QStringLiteral("Lunch . MAIL FROM:<forged@example.org> DATA"));
            // Rewriting the text of a line edit can move its cursor; after the clean-up it must
            // still stand behind the inserted text, where typing goes on.
            QCOMPARE(edit->cursorPosition(), int(edit->text().size()));
        }
        auto* to = m_bench->window.findChild<QComboBox*>(QStringLiteral("Combo2"));
        // Covers the lone carriage return, and the To: row, whose text lives in the combo box's
        // inner line edit rather than in a line edit of its own.
        to->lineEdit()->setText(QStringLiteral("a@example.net\rRCPT TO:<b@example.net>"));
        QCOMPARE(m_bench->window.headerText(1),
                 QStringLiteral("a@example.net RCPT TO:<b@example.net>"));
        auto* status = m_bench->window.findChild<QLabel*>(QStringLiteral("Label13"));
        // A QLabel left at its automatic format would render text that looks like HTML, so the
        // plain format has to be set explicitly.
        QCOMPARE(status->textFormat(), Qt::PlainText);
    }

    // The Send button sends through the SMTP client; while the dialogue runs, the send
    // commands are unavailable, and they come back when it ends.
    void sendButtonUsesSmtpClient() {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which is read back below for the client. A
        // fixed number could clash with another program or a parallel run.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        m_bench->state.ServerName = QStringLiteral("127.0.0.1");
        m_bench->state.SmtpPort = server.serverPort();
        m_bench->window.setHeaderCaption(1, QStringLiteral("To:"));
        m_bench->window.setHeaderText(1, QStringLiteral("you@example.net"));
        const SmtpClient& smtp = m_bench->parts.smtp;
        m_bench->window.show();

        // Starts as false so that the test fails if the server's handler never ran; the other flag
        // starts at its expected value and relies on this one.
        bool sendUnavailable = false;
        bool stillEnabled = true;
        // The server accepts and then hangs up without a greeting.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            // The delay lets the client settle into its dialogue before the commands are sampled.
            // The socket is copied into the inner handler because the variable is gone when the
            // timer fires, and using it as context drops the call if the socket is destroyed
            // first.
            QTimer::singleShot(50, peer, [&, peer] {
                sendUnavailable =
                    !action("TransferSend")->isEnabled() && !action("TransferAS")->isEnabled();
                // Sending blocks only the send commands; encryption stays available during the
                // dialogue.
                stillEnabled = action("PGPEncrypt")->isEnabled();
                peer->disconnectFromHost();
            });
        });
        QTest::mouseClick(m_bench->window.findChild<QWidget*>(QStringLiteral("Command2")),
                          Qt::LeftButton);
        // Waiting runs the event loop, which the server's handlers need as well, since client and
        // server share this thread.
        QTRY_VERIFY(!smtp.isBusy());
        QVERIFY(sendUnavailable);
        QVERIFY(stillEnabled);
        QCOMPARE(m_bench->window.focusWidget()->objectName(), QStringLiteral("Text5"));
        QVERIFY(action("TransferSend")->isEnabled());
        // Any text but the design caption will do: the exact wording depends on how the lost
        // connection is reported.
        QVERIFY(m_bench->window.statusText() != QStringLiteral("e-mail status"));
    }

    // The argument names the column for the expected result, which the test fetches together with
    // the two conditions.
    void appendAndSendNeedsACompleteBuild_data() { addCompleteBuildCases("sends"); }

    // A build that stopped, or whose layer could not be encrypted, is not sent: it would reach
    // the recipient or the first hop without the protection asked for.
    void appendAndSendNeedsACompleteBuild() {
        QFETCH(bool, cancelAdvancedOptions);
        QFETCH(bool, refuseEncryption);
        QFETCH(bool, sends);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        m_bench->state.ServerName = QStringLiteral("127.0.0.1");
        m_bench->state.SmtpPort = server.serverPort();
        m_bench->window.setHeaderCaption(1, QStringLiteral("To:"));
        m_bench->window.setHeaderText(1, QStringLiteral("you@example.net"));
        const SmtpClient& smtp = m_bench->parts.smtp;
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            // Hanging up at once ends the client's dialogue quickly. Only the fact that it
            // connected matters here, since a build that was refused must not get that far.
            server.nextPendingConnection()->disconnectFromHost();
        });

        m_bench->window.setToText(QStringLiteral("r@dest.example"));
        m_bench->window.setBodyText(QStringLiteral("Hello.\r\n"));
        // Sets up the window and scripts the dialog and encryptor answers for this row, so it has
        // to come before the command that uses them.
        prepareRemailerBuild(m_bench->window, m_bench->dialogs, m_bench->parts.encryptor,
                             MainWindowBench::remailer(), cancelAdvancedOptions, refuseEncryption);
        trigger("TransferAS");

        QTRY_VERIFY(!smtp.isBusy());
        // When nothing is sent the client is idle from the start and the wait above ends at once.
        // This pause gives an unwanted connection time to arrive and be counted.
        QTest::qWait(100);
        QCOMPARE(connections > 0, sends);
    }

    void exitClosesTheWindow() {
        m_bench->window.show();
        // Makes sure the window was up beforehand, so that its absence afterwards is the work of
        // the command.
        QVERIFY(m_bench->window.isVisible());
        trigger("FileExit");
        QVERIFY(!m_bench->window.isVisible());
    }

  private:
    // Closes the next modal dialog once it is up, with OK (accept) or Cancel, remembering its
    // title.
    void answerNextDialog(bool accept) {
        // The zero timer only queues the answer; it runs once the caller's next command has
        // entered the dialog's event loop. Called after the command, it would come too late to
        // close anything.
        QTimer::singleShot(0, this, [this, accept] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            // The title is copied before the dialog is closed, as the dialog may not outlive its
            // answer.
            m_dialogTitle = dialog->windowTitle();
            // The slot is called by name because the dialog is held as a plain QWidget, which has
            // neither accept nor reject.
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
        });
    }

    // An unknown name ends the whole run with a message naming it. The QVERIFY family cannot be
    // used here, since it returns without a value, and a null result would crash at the caller.
    QAction* action(const QString& name) const {
        QAction* a = m_bench->window.menuAction(name);
        if (a == nullptr) {
            qFatal("no menu item %s", qPrintable(name));
        }
        return a;
    }
    QAction* action(const char* name) const { return action(QLatin1String(name)); }
    // Activates the item as a click would, so a checkable item changes its mark before its command
    // runs.
    void trigger(const char* name) { action(name)->trigger(); }

    // Held by pointer so that init can build a new window and cleanup can destroy it between tests
    // of the same object.
    std::unique_ptr<MainWindowBench> m_bench;
    // Written only by answerNextDialog and not reset by init, so it is meaningful only after a
    // dialog was answered in the same test.
    QString m_dialogTitle;
};

// Supplies a main function that creates the QApplication the widgets need. The moc output is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestForm1Commands)
#include "test_main_window_commands.moc"
