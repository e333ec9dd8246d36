/*
 * Checks the route that types a message into an open compose window. HandOverFixture lays out
 * header rows and body, adds two windows and ties the window double to the clipboard; after
 * TransferToMailer the tests compare the double's log. Each logged key entry ends with the
 * clipboard text of that moment in brackets, so one expected list fixes both the order of keys and
 * what they pasted. With an empty TransferScript the rows are pasted in turn, otherwise the
 * script's comma-separated tokens decide.
 */
#include "core/mail/HeaderLabels.h"
#include "core/mail/MailHandOver.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RecordingDesktopLauncher.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"

#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString MailerTitle = QStringLiteral("Compose: (no subject)");
const QString Body = QStringLiteral("First line\r\nSecond line\r\n");

// Remembers every text put on it, so that a test sees the loads that no paste followed.
class RecordingClipboard : public MemoryClipboard {
  public:
    QStringList loads;
    void setText(const QString& text) override {
        // The base call below is still needed after recording, or text() and the pastes would not
        // see the new text.
        loads.append(text);
        MemoryClipboard::setText(text);
    }
};

// A message with the six header rows laid out from names, each row's text "row N", and the
// desktop: another program's window first, then the mail program's (id 2).
struct HandOverFixture {
    AppState state;
    PlainMessage message;
    RecordingClipboard clipboard;
    ScriptedWindowSystem windows;
    ScriptedPrompts prompts;
    RecordingDesktopLauncher desktop;
    MailHandOver handOver{{state, message, clipboard, windows, prompts, desktop}};

    explicit HandOverFixture(const QStringList& names, const QString& script = {}) {
        for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
            // value() gives an empty string past the end of the list, so a test may name fewer
            // than six rows. Every row gets a text even without a caption, so that a wrongly
            // pasted hidden row shows up.
            state.mailHeader(row) = names.value(row - 1);
            message.setHeaderText(row, QStringLiteral("row %1").arg(row));
        }
        ApplyHeaderLabels(message, state);
        message.setBodyText(Body);
        state.MailerWindowTitle = MailerTitle;
        state.TransferScript = script;
        windows.addWindow(QStringLiteral("Terminal"));
        windows.addWindow(MailerTitle);
        // Lets the window double put the clipboard's text into its log; pasted() and the expected
        // lists depend on it.
        windows.clipboard = &clipboard;
    }
};

const QStringList Activation = {QStringLiteral("focus 2"), QStringLiteral("raise 2")};

// ^v is Ctrl+V, and the bracket holds what the clipboard had when it was sent.
QString pasted(const QString& text) {
    return QStringLiteral("keys ^v [") + text + QLatin1Char(']');
}

// The Tab moves on to the next field. Its entry repeats the text because the clipboard does not
// change between the two keys.
QStringList pastedWithTab(const QString& text) {
    return {pasted(text), QStringLiteral("keys {TAB} [") + text + QLatin1Char(']')};
}

// Unlike a header row, the body is pasted without a Tab after it.
QString body() {
    return pasted(Body);
}

}  // namespace

class TestMailHandOver : public QObject {
    Q_OBJECT
  private slots:
    void plainSequenceFollowsTheVisibleRows_data();
    void plainSequenceFollowsTheVisibleRows();
    void scriptTokens_data();
    void scriptTokens();
    void windowFoundByTitle_data();
    void windowFoundByTitle();
    void failuresAreReported_data();
    void failuresAreReported();
};

void TestMailHandOver::plainSequenceFollowsTheVisibleRows_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("keys");
    // The three unnamed rows are passed over, so the body follows straight after the Tab of row 3.
    QTest::newRow("three rows named") << QStringList{u"To:"_s, u"Subject:"_s, u"CC:"_s, {}, {}, {}}
                                      << pastedWithTab(u"row 1"_s) + pastedWithTab(u"row 2"_s) +
                                             pastedWithTab(u"row 3"_s) + QStringList{body()};
    QTest::newRow("all six") << QStringList{u"To:"_s,   u"CC:"_s,      u"BCC:"_s,
                                            u"From:"_s, u"Subject:"_s, u"Reply-To:"_s}
                             << pastedWithTab(u"row 1"_s) + pastedWithTab(u"row 2"_s) +
                                    pastedWithTab(u"row 3"_s) + pastedWithTab(u"row 4"_s) +
                                    pastedWithTab(u"row 5"_s) + pastedWithTab(u"row 6"_s) +
                                    QStringList{body()};
    // Row 1 is the To: field and is always pasted, even without a caption.
    QTest::newRow("gaps, row 1 hidden") << QStringList{{}, {}, u"Subject:"_s, {}, {}, u"Cc:"_s}
                                        << pastedWithTab(u"row 1"_s) + pastedWithTab(u"row 3"_s) +
                                               pastedWithTab(u"row 6"_s) + QStringList{body()};
}

void TestMailHandOver::plainSequenceFollowsTheVisibleRows() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, keys);
    HandOverFixture f(names);

    f.handOver.TransferToMailer();

    QCOMPARE(f.windows.actions, Activation + keys);
    // Every row's text goes on the clipboard in turn, hidden rows too; the body stays there.
    QCOMPARE(f.clipboard.loads, (QStringList{u"row 1"_s, u"row 2"_s, u"row 3"_s, u"row 4"_s,
                                             u"row 5"_s, u"row 6"_s, Body}));
    QCOMPARE(f.clipboard.text(), Body);
    QVERIFY(f.prompts.records.isEmpty());
}

// A header token pastes its row and sends Tab by itself, so to,tab gives two Tabs in a row, the
// second with row 1 still on the clipboard.
void TestMailHandOver::scriptTokens_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("keys");
    // The rows: 1 To:, 2 Subject:, 3 CC:, 4 BCC:, 5 From:, 6 X-Face:.
    QTest::newRow("to, tab, subject, msg")
        << u"to,tab,subject,msg"_s
        << pastedWithTab(u"row 1"_s) + QStringList{u"keys {TAB} [row 1]"_s} +
               pastedWithTab(u"row 2"_s) + QStringList{body()};
    QTest::newRow("to, then Alt+S")
        << u"to,%s"_s << pastedWithTab(u"row 1"_s) + QStringList{u"keys %s [row 1]"_s};
    QTest::newRow("one token without commas") << u"msg"_s << QStringList{body()};
    // from, cc and bcc are rows 5, 3 and 4: the caption decides which row is pasted, and the
    // script the order.
    QTest::newRow("headers found by caption")
        << u"from,cc,bcc"_s
        << pastedWithTab(u"row 5"_s) + pastedWithTab(u"row 3"_s) + pastedWithTab(u"row 4"_s);
    // A plus is Shift, so +tab goes back a field, and ~ is Enter. The brackets are empty because
    // no header or body token has loaded the clipboard yet.
    QTest::newRow("key tokens") << u"+tab,enter,tab"_s
                                << QStringList{u"keys +{TAB} []"_s, u"keys ~ []"_s,
                                               u"keys {TAB} []"_s};
    // Tokens are matched exactly and not trimmed: anything else is sent as keys.
    QTest::newRow("leading blank") << u" to"_s << QStringList{u"keys  to []"_s};
    QTest::newRow("other case") << u"To,MSG"_s << QStringList{u"keys To []"_s, u"keys MSG []"_s};
    QTest::newRow("keystroke token") << u"{F2}^s"_s << QStringList{u"keys {F2}^s []"_s};
    // Cut at the commas this gives five tokens, three of them empty. enter still shows the body in
    // brackets, since msg left it on the clipboard.
    QTest::newRow("empty tokens send nothing")
        << u",msg,,enter,"_s << QStringList{body(), u"keys ~ ["_s + Body + u"]"_s};
    QTest::newRow("a header no row names") << u"subject"_s << pastedWithTab(u"row 2"_s);
}

void TestMailHandOver::scriptTokens() {
    QFETCH(QString, script);
    QFETCH(QStringList, keys);
    HandOverFixture f({u"To:"_s, u"Subject:"_s, u"CC:"_s, u"BCC:"_s, u"From:"_s, u"X-Face:"_s},
                      script);

    f.handOver.TransferToMailer();

    QCOMPARE(f.windows.actions, Activation + keys);
    QVERIFY(f.prompts.records.isEmpty());
}

void TestMailHandOver::windowFoundByTitle_data() {
    QTest::addColumn<QStringList>("titles");  // the desktop's windows, ids 1, 2, ...
    QTest::addColumn<QString>("mailerTitle");
    QTest::addColumn<int>("chosen");
    const QString compose = u"[no subject] - Compose message"_s;
    QTest::newRow("exact title") << QStringList{u"Terminal"_s, compose} << compose << 2;
    // Titles change with the subject typed; the record names the part that stays.
    QTest::newRow("part of the title")
        << QStringList{u"Terminal"_s, compose} << u"Compose message"_s << 2;
    QTest::newRow("first window containing it")
        << QStringList{u"Plans - Compose message"_s, compose} << u"Compose message"_s << 1;
    // Window 1 contains the text too, but an exact match anywhere in the list goes before a
    // partial one, so 2 is chosen.
    QTest::newRow("exact title before an earlier part")
        << QStringList{u"Compose message [Edited]"_s, u"Compose message"_s} << u"Compose message"_s
        << 2;
}

void TestMailHandOver::windowFoundByTitle() {
    QFETCH(QStringList, titles);
    QFETCH(QString, mailerTitle);
    QFETCH(int, chosen);
    // The script msg keeps the log to one paste, so the window chosen is what the rows tell apart.
    HandOverFixture f({u"To:"_s, {}, {}, {}, {}, {}}, u"msg"_s);
    // Drops the fixture's two windows. Ids start again at 1 afterwards, which chosen relies on.
    f.windows.windows.clear();
    for (const QString& title : titles) {
        f.windows.addWindow(title);
    }
    f.state.MailerWindowTitle = mailerTitle;

    f.handOver.TransferToMailer();

    QCOMPARE(f.windows.actions,
             (QStringList{u"focus %1"_s.arg(chosen), u"raise %1"_s.arg(chosen), body()}));
    QVERIFY(f.prompts.records.isEmpty());
}

void TestMailHandOver::failuresAreReported_data() {
    QTest::addColumn<QString>("mailerTitle");
    QTest::addColumn<QString>("listError");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("actions");
    // The same description is expected for a missing window and for malformed keys, so the actions
    // column is what tells the two apart.
    const QString invalid = u"Invalid procedure call or argument"_s;
    QTest::newRow("no window with the title")
        << u"Eudora"_s << QString() << QString() << invalid << QStringList();
    // Title matching minds case, for the whole title as well as for a part.
    QTest::newRow("title differs in case")
        << MailerTitle.toUpper() << QString() << QString() << invalid << QStringList();
    // An empty title would match every window: it names none.
    QTest::newRow("empty title") << QString() << QString() << QString() << invalid << QStringList();
    // The window system's own error text takes the place of the general description.
    QTest::newRow("no window system")
        << MailerTitle << u"Cannot open the X display \":9\""_s << QString()
        << u"Cannot open the X display \":9\""_s << QStringList();
    // Keys already sent stay sent; the rest of the script is not run.
    QTest::newRow("malformed keys in the script")
        << MailerTitle << QString() << u"to,{TABB},msg"_s << invalid
        << Activation + pastedWithTab(u"row 1"_s);
}

void TestMailHandOver::failuresAreReported() {
    QFETCH(QString, mailerTitle);
    QFETCH(QString, listError);
    QFETCH(QString, script);
    QFETCH(QString, description);
    QFETCH(QStringList, actions);
    HandOverFixture f({u"To:"_s, u"Subject:"_s}, script);
    f.state.MailerWindowTitle = mailerTitle;
    f.windows.error = listError;

    f.handOver.TransferToMailer();

    // Checked on failure too: without a window nothing may be focused or typed, and the malformed
    // token must stop the script before msg pastes the body.
    QCOMPARE(f.windows.actions, actions);
    QCOMPARE(f.prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = f.prompts.records.front();
    QCOMPARE(box.text,
             description + u" error in the transfer routine.  Mailer not available to activate."_s);
    QCOMPARE(box.title, u"Nimbrel"_s);
    QCOMPARE(box.icon, PromptIcon::Exclamation);
    QCOMPARE(box.buttons, PromptButtons::Ok);
    // The body must come through a failed transfer unchanged.
    QCOMPARE(f.message.bodyText(), Body);
}

// No GUI application is needed, since windows, prompts and clipboard are doubles held by the
// fixture.
QTEST_GUILESS_MAIN(TestMailHandOver)
#include "test_mail_hand_over.moc"
