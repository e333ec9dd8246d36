/*
 * Runs BuildRemailerChain against scripted dialogs, prompts and an encryptor, then compares the
 * body, To:, selector and encryption calls it leaves behind. A Fixture holds the AppState and
 * PlainMessage that the builder reads and changes, and the test inspects those same objects
 * afterwards. Scripted answers must be queued before the build, because the builder asks for them
 * during the call. Expected bodies are put together from small helpers, so block order, empty
 * lines and nesting can be read directly from the data rows.
 */
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/state/ProgramConstants.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace nimbrel;

using Dialog = ScriptedEngineDialogs::Dialog;

namespace {

// R is the final recipient. M serves the single-remailer cases, and M1 to M3 are chain hops in the
// order the message travels.
const QString R = QStringLiteral("r@dest.example");
const QString M = QStringLiteral("m@remail.example");
const QString M1 = QStringLiteral("m1@remail.example");
const QString M2 = QStringLiteral("m2@remail.example");
const QString M3 = QStringLiteral("m3@remail.example");
// T, C and S are what the scripted advanced options dialog answers. They come back in expected
// bodies as the Latent-Time value, the Cutmarks value and the Subject: inside the "##" block.
const QString T = QStringLiteral("+2:00");
const QString C = QStringLiteral("**");
const QString S = QStringLiteral("nothing to see");
// Ends in CRLF, so it can be appended straight after a lines() block and compared byte for byte.
const QString Body = QStringLiteral("Hello there.") + CRLF + QStringLiteral("Bye.") + CRLF;

// Checking one of these makes a Cypherpunk build open the advanced options dialog; RemailersPGP
// and RemailersPost are left out because they do not.
const QStringList advancedItems = {QStringLiteral("RemailersLatent"),
                                   QStringLiteral("RemailersCut"), QStringLiteral("RemailersHash")};

// A remailer list entry as the selector and the chain editor show it.
QString entry(const QString& address) {
    return address.leftJustified(33) + QStringLiteral("  0:12:00 99.90%");
}

// Joins lines, each ending in CRLF; an empty string stands for an empty line.
QString lines(const QStringList& list) {
    QString text;
    for (const QString& line : list) {
        // For example, lines({fwd, rrt(R), {}}) gives "::", the Request-Remailing-To line and an
        // empty line, each closed by CRLF. That final empty line is what ends a command block.
        text += line + CRLF;
    }
    return text;
}

// Uses the scripted encryptor's own format, so expected text and produced text cannot drift apart.
// Nested calls mirror the layers: the outermost call belongs to the first hop.
QString armoured(const QString& userId, const QString& body) {
    return ScriptedEncryptor::armoured(userId, body);
}

// Does not trim the address, which lets a row expect trailing blanks in the command line.
QString rrt(const QString& address) {
    return QStringLiteral("Request-Remailing-To: ") + address;
}

// The same text as enc. In the rows, fwd opens a block of remailing commands, while enc opens the
// block that announces encrypted content.
const QString fwd = QStringLiteral("::");
const QString enc = QStringLiteral("::");
const QString encPgp = QStringLiteral("Encrypted: PGP");
const QString latent = QStringLiteral("Latent-Time: ") + T;
const QString cut = QStringLiteral("Cutmarks: ") + C;

// Members are initialised in declaration order: dialogs takes state, encryptor takes message and
// builder takes all five. Moving builder further up would hand it objects that are not constructed
// yet.
struct Fixture {
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    ScriptedEngineDialogs dialogs{state};
    ScriptedEncryptor encryptor{message};
    ChainBuilder builder{state, message, dialogs, prompts, encryptor};

    // Sets up one build with four known remailers. Scripted answers are left to the test, and the
    // body is Body unless the test replaces it afterwards.
    Fixture(int type, const QStringList& checked, const QString& selector, const QString& to) {
        state.RemailerType = type;
        // Clears all three type marks before setting one, so exactly one is on whatever
        // PlainMessage starts with.
        for (const QString& item :
             {QStringLiteral("RemailersCP"), QStringLiteral("RemailersAnonSend"),
              QStringLiteral("RemailersXAnon")}) {
            message.setChecked(item, false);
        }
        // Keeps the check mark in step with state.RemailerType; any type other than Cypherpunk and
        // Anon-Send ends up as X-Anon.
        message.setChecked(type == CypherpunkType ? QStringLiteral("RemailersCP")
                           : type == AnonSendType ? QStringLiteral("RemailersAnonSend")
                                                  : QStringLiteral("RemailersXAnon"),
                           true);
        for (const QString& item : checked) {
            message.setChecked(item, true);
        }
        // Fills List1 and RemailerCaps in step, one entry per address in the same order. All four
        // get the same capabilities, so no case depends on a remailer lacking one. The List1 order
        // is also the order expected in the rebuilt selector.
        for (const QString& address : {M, M1, M2, M3}) {
            state.List1.append(entry(address));
            state.RemailerCaps.append(
                QStringLiteral("<") + address +
                QStringLiteral("> cpunk eric penet pgp cut latent hash post"));
        }
        // The count is a separate field and does not follow the list by itself, so it is taken
        // after the loop, when it is 4.
        state.RemailerCapsCount = int(state.RemailerCaps.size());
        message.setSelectorText(selector);
        message.setToText(to);
        message.setBodyText(Body);
    }
};

// Notes, for every layer, whether a key chooser opened then would know the key is a remailer's.
struct KeyKindRecorder : MessageEncryptor {
    explicit KeyKindRecorder(const AppState& s) : state(s) {}
    // Reports success without touching the message, so the build moves on to the next layer and
    // the flag is recorded once per layer.
    bool EncryptMessage(const QString&, const QString&) override {
        forRemailer.append(state.KeyForRemailerLayer);
        return true;
    }
    // A reference, so each call sees the flag as it is at that moment and not as it was at
    // construction. The AppState must outlive the recorder.
    const AppState& state;
    QList<bool> forRemailer;
};

}  // namespace

// Qt Test runs the private slots as tests and feeds a slot from its _data partner, once per row.
// Each test makes its own Fixture, so a cleared check mark or changed body does not reach the next
// row.
class TestChainBuilder : public QObject {
    Q_OBJECT

  private slots:
    void wrapsTheMessage_data();
    void wrapsTheMessage();
    void xAnonAsksForThePassword();
    void postToAppliesToOneBuild();
    void stopsLeaveTheMessageAlone_data();
    void stopsLeaveTheMessageAlone();
    void noRemailerOnlyRebuildsTheSelector();
    void zipIsNoCancelMarker();
    void cypherpunkOptionsDoNotApplyToOtherTypes_data();
    void cypherpunkOptionsDoNotApplyToOtherTypes();
    void failedLayerStopsAndRestoresTheMessage_data();
    void failedLayerStopsAndRestoresTheMessage();
    void layersAskForRemailerKeys_data();
    void layersAskForRemailerKeys();
    void subjectNeverGoesToTheFirstHop_data();
    void subjectNeverGoesToTheFirstHop();
};

void TestChainBuilder::wrapsTheMessage_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("newsPostType");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedBody");
    QTest::addColumn<QString>("expectedTo");
    // Listed in call order, which is the reverse of the chain column: for the chain M1, M2 it is
    // M2, M1, because the last hop's layer has to be sealed before it can go inside the first
    // hop's.
    QTest::addColumn<QStringList>("encryptedTo");

    const QString pgp = QStringLiteral("RemailersPGP");
    const QString lat = QStringLiteral("RemailersLatent");
    const QString cutItem = QStringLiteral("RemailersCut");
    const QString hash = QStringLiteral("RemailersHash");
    // Pasted directly in front of Body, after the empty line that ends the last command block. It
    // therefore sits in the part that only the last block precedes.
    const QString hashBlock = lines({QStringLiteral("##"), QStringLiteral("Subject: ") + S, {}});
    const QStringList noChain;

    // --- single remailer ---------------------------------------------------------------
    QTest::newRow("cypherpunk, no options")
        << CypherpunkType << NewsNone << QStringList() << entry(M) << R + QStringLiteral("   ")
        << noChain << QString() << lines({fwd, rrt(R), {}}) + Body << M << QStringList();
    // With a single remailer, latent time and cutmarks both go inside the encrypted part, next to
    // Request-Remailing-To. Outside there is only the Encrypted: PGP block.
    QTest::newRow("cypherpunk, latent, cut, pgp")
        << CypherpunkType << NewsNone << QStringList{lat, cutItem, pgp} << entry(M) << R << noChain
        << QString()
        << lines({enc, encPgp, {}}) + armoured(M, lines({fwd, rrt(R), latent, cut, {}}) + Body) << M
        << QStringList{M};
    // RemailersHash adds no line to the "::" block; it adds a block of its own between that one
    // and the body.
    QTest::newRow("cypherpunk, replace subject")
        << CypherpunkType << NewsNone << QStringList{hash} << entry(M) << R << noChain << QString()
        << lines({fwd, rrt(R), {}}) + hashBlock + Body << M << QStringList();
    QTest::newRow("anon-send") << AnonSendType << NewsNone << QStringList() << entry(M) << R
                               << noChain << QString()
                               << lines({fwd, QStringLiteral("Anon-Send-To: ") + R, {}}) + Body << M
                               << QStringList();
    // For this type, posting is chosen by NewsPostType and not by the RemailersPost mark; it turns
    // Anon-Send-To into Anon-Post-To.
    QTest::newRow("anon-send posting")
        << AnonSendType << NewsAnonSend << QStringList() << entry(M) << R << noChain << QString()
        << lines({fwd, QStringLiteral("Anon-Post-To: ") + R, {}}) + Body << M << QStringList();
    // This type has no "::" line, and two empty lines separate its headers from the body.
    QTest::newRow("x-anon with password") << XAnonType << NewsNone << QStringList() << entry(M) << R
                                          << noChain << QStringLiteral("s3cret")
                                          << lines({QStringLiteral("X-Anon-To: ") + R,
                                                    QStringLiteral("X-Anon-Password: s3cret"),
                                                    {},
                                                    {}}) +
                                                 Body
                                          << M << QStringList();

    // --- plain chain -------------------------------------------------------------------
    QTest::newRow("plain chain") << CypherpunkType << NewsNone << QStringList()
                                 << QStringLiteral("chain") << R
                                 << QStringList{entry(M1), entry(M2)} << QString()
                                 << lines({fwd, rrt(M2), {}, fwd, rrt(R), {}}) + Body << M1
                                 << QStringList();
    // Cutmarks are not written in a plain chain; To: keeps its trailing blanks in the block.
    QTest::newRow("plain chain, latent, cut, hash")
        << CypherpunkType << NewsNone << QStringList{lat, cutItem, hash} << QStringLiteral("chain")
        << R + QStringLiteral(" ") << QStringList{entry(M1), entry(M2), entry(M3)} << QString()
        << lines({fwd,
                  rrt(M2),
                  latent,
                  {},
                  fwd,
                  rrt(M3),
                  latent,
                  {},
                  fwd,
                  rrt(R + QStringLiteral(" ")),
                  {}}) +
               hashBlock + Body
        << M1 << QStringList();

    // --- encrypted chain ---------------------------------------------------------------
    QTest::newRow("encrypted chain")
        << CypherpunkType << NewsNone << QStringList{pgp} << QStringLiteral("chain") << R
        << QStringList{entry(M1), entry(M2)} << QString()
        << lines({enc, encPgp, {}}) +
               armoured(M1, lines({fwd, rrt(M2), {}, enc, encPgp, {}}) +
                                armoured(M2, lines({fwd, rrt(R), {}}) + Body))
        << M1 << QStringList{M2, M1};
    // Cutmarks move to the outermost block, in clear beside Encrypted: PGP, unlike the
    // single-remailer case. Latent-Time is repeated in the command block of each hop, so it
    // appears three times here, while the "##" block is written once, in M3's layer.
    QTest::newRow("encrypted chain, latent, cut, hash")
        << CypherpunkType << NewsNone << QStringList{pgp, lat, cutItem, hash}
        << QStringLiteral("chain") << R << QStringList{entry(M1), entry(M2), entry(M3)} << QString()
        << lines({enc, encPgp, cut, {}}) +
               armoured(M1, lines({fwd, rrt(M2), latent, {}, enc, encPgp, {}}) +
                                armoured(M2, lines({fwd, rrt(M3), latent, {}, enc, encPgp, {}}) +
                                                 armoured(M3, lines({fwd, rrt(R), latent, {}}) +
                                                                  hashBlock + Body)))
        << M1 << QStringList{M3, M2, M1};
}

void TestChainBuilder::wrapsTheMessage() {
    QFETCH(int, type);
    QFETCH(int, newsPostType);
    QFETCH(QStringList, checked);
    QFETCH(QString, selector);
    QFETCH(QString, to);
    QFETCH(QStringList, chain);
    QFETCH(QString, password);
    QFETCH(QString, expectedBody);
    QFETCH(QString, expectedTo);
    QFETCH(QStringList, encryptedTo);

    Fixture f(type, checked, selector, to);
    f.state.NewsPostType = newsPostType;
    // Answers are supplied for every row, even where nothing should ask for them. The timesShown
    // checks below catch a dialog that opens without need.
    f.dialogs.answerAdvancedOptions(T, C, S);
    f.dialogs.answerChainEditor(chain);
    f.prompts.inputAnswers.enqueue(password);

    QVERIFY(f.builder.BuildRemailerChain());

    QCOMPARE(f.message.bodyText(), expectedBody);
    QCOMPARE(f.message.toText(), expectedTo);
    QList<ScriptedEncryptor::Call> expectedCalls;
    // One call per layer, in order and with the same options. Rows without PGP leave this list
    // empty, so an unexpected encryption fails the comparison too.
    for (const QString& id : encryptedTo) {
        expectedCalls.append({id, QStringLiteral("-eatw")});
    }
    QCOMPARE(f.encryptor.calls, expectedCalls);
    // Several checked options still mean one dialog: latent, cut and hash together expect a count
    // of 1, and PGP alone expects 0.
    const bool advanced = std::any_of(checked.begin(), checked.end(), [](const QString& item) {
        return advancedItems.contains(item);
    });
    QCOMPARE(f.dialogs.timesShown(Dialog::AdvancedOptions), advanced ? 1 : 0);
    QCOMPARE(f.dialogs.timesShown(Dialog::ChainEditor), selector == QLatin1String("chain") ? 1 : 0);
    // The selector is rebuilt at the end.
    QCOMPARE(f.message.selectorText(), QStringLiteral("none"));
    // The selected text goes back to "none", but the remailers stay on offer in the list.
    QVERIFY(f.message.selectorItems().contains(entry(M1)));
}

// Pins the wording and masking of the password box; the resulting body is covered by the "x-anon
// with password" row.
void TestChainBuilder::xAnonAsksForThePassword() {
    Fixture f(XAnonType, {}, entry(M), R);
    f.prompts.inputAnswers.enqueue(QStringLiteral("pw"));

    f.builder.BuildRemailerChain();

    // QCOMPARE returns from the test on a mismatch, so first() below is not reached with an empty
    // list.
    QCOMPARE(f.prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = f.prompts.records.first();
    QCOMPARE(box.kind, ScriptedPrompts::Kind::Input);
    QCOMPARE(box.text, QStringLiteral("You need an account and password to use ") +
                           XAnonServerName() + QStringLiteral(".") + CRLF + CRLF +
                           QStringLiteral("Enter your ") + XAnonServerName() +
                           QStringLiteral(" password."));
    QCOMPARE(box.title, XAnonServerName());
    QCOMPARE(box.defaultText, QString());
    QVERIFY(box.masked);
}

// RemailersPost replaces Request-Remailing-To with Post-To, and a successful build clears the
// mark, so the next message is not posted unless the user checks it again.
void TestChainBuilder::postToAppliesToOneBuild() {
    Fixture f(CypherpunkType, {QStringLiteral("RemailersPost")}, entry(M), R);

    f.builder.BuildRemailerChain();

    QCOMPARE(f.message.bodyText(), lines({fwd, QStringLiteral("Post-To: ") + R, {}}) + Body);
    QVERIFY(!f.message.isChecked(QStringLiteral("RemailersPost")));
    QCOMPARE(f.message.selectorItems().mid(0, 2),
             (QStringList{QStringLiteral("none"), QStringLiteral("chain")}));
}

void TestChainBuilder::stopsLeaveTheMessageAlone_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("cancelAdvanced");
    // An optional tells two endings apart: no value is a cancelled box, a value holding an empty
    // string is a box confirmed with nothing typed. Both must stop the build.
    QTest::addColumn<std::optional<QString>>("password");
    QTest::addColumn<bool>("cancelChain");

    // Includes the posting mark, because this row also shows that the mark is already cleared when
    // the advanced options are cancelled.
    const QStringList postAndLatent{QStringLiteral("RemailersPost"),
                                    QStringLiteral("RemailersLatent"),
                                    QStringLiteral("RemailersPGP")};
    QTest::newRow("advanced options cancelled")
        << CypherpunkType << postAndLatent << entry(M) << true << std::optional<QString>() << false;
    QTest::newRow("x-anon password empty")
        << XAnonType << QStringList{QStringLiteral("RemailersPGP")} << entry(M) << false
        << std::optional<QString>(QString()) << false;
    QTest::newRow("x-anon password cancelled")
        << XAnonType << QStringList() << entry(M) << false << std::optional<QString>() << false;
    QTest::newRow("chain editor cancelled")
        << CypherpunkType << QStringList{QStringLiteral("RemailersPGP")} << QStringLiteral("chain")
        << false << std::optional<QString>() << true;
    // The editor is confirmed but returns no hops. With nobody to send through, this counts as a
    // stop, just like cancelling.
    QTest::newRow("empty chain confirmed")
        << CypherpunkType << QStringList() << QStringLiteral("chain") << false
        << std::optional<QString>() << false;
}

void TestChainBuilder::stopsLeaveTheMessageAlone() {
    QFETCH(int, type);
    QFETCH(QStringList, checked);
    QFETCH(QString, selector);
    QFETCH(bool, cancelAdvanced);
    QFETCH(std::optional<QString>, password);
    QFETCH(bool, cancelChain);

    Fixture f(type, checked, selector, R);
    // An earlier chain must not come back when the editor is cancelled.
    f.state.Chain = {entry(M1)};
    if (cancelAdvanced) {
        f.dialogs.cancelAdvancedOptions();
    } else {
        f.dialogs.answerAdvancedOptions(T, C, S);
    }
    if (cancelChain) {
        f.dialogs.cancelChainEditor();
    } else {
        f.dialogs.answerChainEditor({});
    }
    f.prompts.inputAnswers.enqueue(password);
    // Taken before the build, because a rebuilt selector would lose the selected text and could
    // change its items.
    const QStringList selectorBefore = f.message.selectorItems();

    QVERIFY(!f.builder.BuildRemailerChain());

    QCOMPARE(f.message.bodyText(), Body);
    QCOMPARE(f.message.toText(), R);
    QVERIFY(f.encryptor.calls.isEmpty());
    // The selector is not rebuilt after a stop.
    QCOMPARE(f.message.selectorItems(), selectorBefore);
    QCOMPARE(f.message.selectorText(), selector);
    // A posting check mark cleared before the stop stays cleared.
    QVERIFY(!f.message.isChecked(QStringLiteral("RemailersPost")));
}

// With "none" selected there is nothing to wrap, so body and To: stay as they were and PGP is not
// run, though its mark is set. The advanced options still open, because their marks are looked at
// before the selector's choice matters.
void TestChainBuilder::noRemailerOnlyRebuildsTheSelector() {
    Fixture f(CypherpunkType, {QStringLiteral("RemailersPGP"), QStringLiteral("RemailersLatent")},
              QStringLiteral("none"), R);
    f.dialogs.answerAdvancedOptions(T, C, S);

    f.builder.BuildRemailerChain();

    QCOMPARE(f.message.bodyText(), Body);
    QCOMPARE(f.message.toText(), R);
    QVERIFY(f.encryptor.calls.isEmpty());
    // Compares the whole list of dialogs, which also proves that the chain editor stayed closed.
    QCOMPARE(f.dialogs.shown, QList<Dialog>{Dialog::AdvancedOptions});
    // A rebuilt selector starts with the two fixed choices, followed by the List1 entries in their
    // stored order.
    QCOMPARE(f.message.selectorItems(),
             (QStringList{QStringLiteral("none"), QStringLiteral("chain"), entry(M), entry(M1),
                          entry(M2), entry(M3)}));
}

// "zip" is a latent time like any other text: no cancel marker hides in the value.
void TestChainBuilder::zipIsNoCancelMarker() {
    Fixture f(CypherpunkType, {QStringLiteral("RemailersLatent")}, entry(M), R);
    // C and S are answered as well, but only the latent mark is set, so neither may show up in the
    // body.
    f.dialogs.answerAdvancedOptions(QStringLiteral("zip"), C, S);

    QVERIFY(f.builder.BuildRemailerChain());

    QCOMPARE(f.message.bodyText(),
             lines({fwd, rrt(R), QStringLiteral("Latent-Time: zip"), {}}) + Body);
    QCOMPARE(f.message.toText(), M);
}

void TestChainBuilder::cypherpunkOptionsDoNotApplyToOtherTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expectedBody");
    QTest::newRow("anon-send") << int(AnonSendType)
                               << lines({fwd, QStringLiteral("Anon-Send-To: ") + R, {}}) + Body;
    QTest::newRow("x-anon") << int(XAnonType)
                            << lines({QStringLiteral("X-Anon-To: ") + R,
                                      QStringLiteral("X-Anon-Password: secret"),
                                      {},
                                      {}}) +
                                   Body;
}

// Check marks left from Cypherpunk sit in a greyed submenu under the other types: they neither
// open the advanced options nor encrypt nor add command lines.
void TestChainBuilder::cypherpunkOptionsDoNotApplyToOtherTypes() {
    QFETCH(int, type);
    QFETCH(QString, expectedBody);
    Fixture f(type,
              QStringList{QStringLiteral("RemailersPGP"), QStringLiteral("RemailersPost")} +
                  advancedItems,
              entry(M), R);
    // Used by the X-Anon row only; Anon-Send asks for no password and leaves it in the queue.
    f.prompts.inputAnswers.enqueue(QStringLiteral("secret"));

    QVERIFY(f.builder.BuildRemailerChain());

    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.encryptor.calls.isEmpty());
    QCOMPARE(f.message.bodyText(), expectedBody);
    QCOMPARE(f.message.toText(), M);
}

void TestChainBuilder::failedLayerStopsAndRestoresTheMessage_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("checked");
    // RemailersPost appears in one row only, to show that a failed layer keeps the mark, whereas a
    // successful build clears it.
    QTest::addColumn<QString>("refused");
    // Ends with the refused hop itself, since a call is recorded even when it fails. Hops nearer
    // the sender must be missing.
    QTest::addColumn<QStringList>("encryptedTo");
    QTest::addColumn<QString>("hopNamed");
    QTest::addColumn<QString>("body");

    const QString pgp = QStringLiteral("RemailersPGP");
    QTest::newRow("single remailer") << entry(M) << QStringList{pgp} << M << QStringList{M}
                                     << QStringLiteral("remailer ") + M << Body;
    // The body comes back whole whatever its characters: Latin-1, beyond it, and a lone
    // surrogate that no conversion to bytes would keep.
    for (const QString& body :
         {QStringLiteral("Gr\u00FC\u00DFe, caf\u00E9\r\n"),
          QStringLiteral("\u20AC \u65E5\u672C \U0001F512\r\n"), QString(QChar(0xD800)) + CRLF}) {
        // size() counts UTF-16 units, so the rows are named 13, 9 and 3, the lock symbol counting
        // as two. The cast is there because %d takes an int and size() returns a qsizetype.
        QTest::addRow("body of %d characters", int(body.size()))
            << entry(M) << QStringList{pgp} << M << QStringList{M}
            << QStringLiteral("remailer ") + M << body;
    }
    QTest::newRow("single remailer, posting")
        << entry(M) << QStringList{pgp, QStringLiteral("RemailersPost")} << M << QStringList{M}
        << QStringLiteral("remailer ") + M << Body;
    // M3 is sealed first and succeeds, M2 refuses, and M1 is never tried.
    QTest::newRow("middle hop of a chain")
        << QStringLiteral("chain") << QStringList{pgp} << M2 << QStringList{M3, M2}
        << QStringLiteral("hop 2 of the chain (") + M2 + QStringLiteral(")") << Body;
    // Hop numbers follow the route and not the order of calls: M1 fails on the third call but is
    // reported as hop 1.
    QTest::newRow("first hop of a chain")
        << QStringLiteral("chain") << QStringList{pgp, QStringLiteral("RemailersLatent")} << M1
        << QStringList{M3, M2, M1}
        << QStringLiteral("hop 1 of the chain (") + M1 + QStringLiteral(")") << Body;
}

// No later layer is wrapped around a layer that was not encrypted: the build stops there, the
// message, To: and the selector are as before, the posting choice is kept for the next try, and
// the user is told which hop failed.
void TestChainBuilder::failedLayerStopsAndRestoresTheMessage() {
    QFETCH(QString, selector);
    QFETCH(QStringList, checked);
    QFETCH(QString, refused);
    QFETCH(QStringList, encryptedTo);
    QFETCH(QString, hopNamed);
    QFETCH(QString, body);

    Fixture f(CypherpunkType, checked, selector, R);
    // Replaces the Body set by the Fixture, so the restored text is compared with this row's own
    // characters.
    f.message.setBodyText(body);
    f.dialogs.answerAdvancedOptions(T, C, S);
    f.dialogs.answerChainEditor({entry(M1), entry(M2), entry(M3)});
    f.encryptor.refuse = {refused};
    const QStringList selectorBefore = f.message.selectorItems();

    QVERIFY(!f.builder.BuildRemailerChain());

    // Only the recipients are gathered here; the options passed with each call are checked in
    // wrapsTheMessage.
    QStringList calledFor;
    for (const ScriptedEncryptor::Call& call : f.encryptor.calls) {
        calledFor.append(call.userIds);
    }
    QCOMPARE(calledFor, encryptedTo);
    QCOMPARE(f.message.bodyText(), body);
    QCOMPARE(f.message.toText(), R);
    QCOMPARE(f.message.selectorItems(), selectorBefore);
    QCOMPARE(f.message.selectorText(), selector);
    QCOMPARE(f.message.isChecked(QStringLiteral("RemailersPost")),
             checked.contains(QStringLiteral("RemailersPost")));
    const QStringList boxes = f.prompts.messageTexts();
    // Exactly one box: the failure is neither silent nor reported again for the layers left
    // undone.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(hopNamed), qPrintable(boxes.first()));
    QCOMPARE(f.prompts.records.first().icon, PromptIcon::Exclamation);
}

void TestChainBuilder::layersAskForRemailerKeys_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("layers");
    QTest::newRow("single remailer") << entry(M) << 1;
    QTest::newRow("chain of three") << QStringLiteral("chain") << 3;
}

// KeyForRemailerLayer has to be set during every layer and cleared again when the build is over.
void TestChainBuilder::layersAskForRemailerKeys() {
    QFETCH(QString, selector);
    QFETCH(int, layers);
    Fixture f(CypherpunkType, {QStringLiteral("RemailersPGP")}, selector, R);
    f.dialogs.answerChainEditor({entry(M1), entry(M2), entry(M3)});
    // The Fixture's own builder is tied to the scripted encryptor, so a second one is made on the
    // same state and message with the recorder in its place. The recorder is declared first and so
    // outlives it.
    KeyKindRecorder recorder(f.state);
    ChainBuilder builder(f.state, f.message, f.dialogs, f.prompts, recorder);

    QVERIFY(builder.BuildRemailerChain());

    // Parentheses give a list of that many copies: 3 layers mean {true, true, true}. One
    // comparison thus checks both the number of calls and the flag in each.
    QCOMPARE(recorder.forRemailer, QList<bool>(layers, true));
    // Other PGP runs afterwards are for whatever key the user names.
    QVERIFY(!f.state.KeyForRemailerLayer);
}

// On an encrypted route the typed Subject: would stay readable outside the encryption, so the
// build clears it and asks whether to carry it inside.
void TestChainBuilder::subjectNeverGoesToTheFirstHop_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");  // the question's button pressed; -1 when none is asked
    QTest::addColumn<bool>("built");
    QTest::addColumn<QString>("innerSubject");  // "" when no "##" block goes inside
    QTest::addColumn<QString>("subjectAfter");
    const QString pgp = QStringLiteral("RemailersPGP");
    const QString hash = QStringLiteral("RemailersHash");
    const QString typed = QStringLiteral("Plans for Tuesday");
    // Answers are positions in the question's choices: 0 carries the subject inside, 1 leaves it
    // out and 2 cancels.
    QTest::newRow("single, carried inside")
        << entry(M) << QStringList{pgp} << typed << 0 << true << typed << QString();
    QTest::newRow("chain, carried inside")
        << QStringLiteral("chain") << QStringList{pgp} << typed << 0 << true << typed << QString();
    QTest::newRow("single, left out")
        << entry(M) << QStringList{pgp} << typed << 1 << true << QString() << QString();
    QTest::newRow("cancelled: nothing built")
        << entry(M) << QStringList{pgp} << typed << 2 << false << QString() << typed;
    // The replacement S already supplies the inner subject, so the typed text is dropped without
    // asking.
    QTest::newRow("replace subject gives the inner one, no question")
        << entry(M) << QStringList{pgp, hash} << typed << -1 << true << S << QString();
    QTest::newRow("not typed, no question")
        << entry(M) << QStringList{pgp} << QString() << -1 << true << QString() << QString();
    // The five UTF-8 bytes of "Café" become eight base64 characters: "Caf" gives Q2Fm, and the two
    // bytes of the accented letter give w6k with one "=" of padding.
    QTest::newRow("outside ASCII, as encoded words")
        << entry(M) << QStringList{pgp} << QStringLiteral("Caf\u00e9") << 0 << true
        << QStringLiteral("=?UTF-8?B?Q2Fmw6k=?=") << QString();
    // Plain routes are read by every hop anyway: the Subject: stays as specified.
    QTest::newRow("plain single remailer, kept")
        << entry(M) << QStringList() << typed << -1 << true << QString() << typed;
}

void TestChainBuilder::subjectNeverGoesToTheFirstHop() {
    QFETCH(QString, selector);
    QFETCH(QStringList, checked);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, built);
    QFETCH(QString, innerSubject);
    QFETCH(QString, subjectAfter);
    Fixture f(CypherpunkType, checked, selector, R);
    f.message.setHeaderText(2, typed);
    f.dialogs.answerAdvancedOptions(T, C, S);
    f.dialogs.answerChainEditor({entry(M1), entry(M2)});
    // Queued only where a question is expected; the count of Choice prompts below confirms that it
    // was asked exactly then.
    if (answer >= 0) {
        f.prompts.choiceAnswers.enqueue(answer);
    }

    QCOMPARE(f.builder.BuildRemailerChain(), built);

    QList<ScriptedPrompts::Record> asked;
    for (const ScriptedPrompts::Record& r : f.prompts.records) {
        if (r.kind == ScriptedPrompts::Kind::Choice) {
            asked.append(r);
        }
    }
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QVERIFY(asked.first().text.contains(QLatin1Char('"') + typed + QLatin1Char('"')));
        QCOMPARE(asked.first().choices,
                 (QStringList{QStringLiteral("Carry it inside"), QStringLiteral("Leave it out"),
                              QStringLiteral("Cancel")}));
    }
    // Checked before the early return, because a cancelled build must also keep the subject as
    // typed.
    QCOMPARE(f.message.headerText(2), subjectAfter);
    if (!built) {
        QCOMPARE(f.message.bodyText(), Body);
        QCOMPARE(f.message.toText(), R);
        return;
    }
    // What the last hop reads: the innermost text handed to PGP.
    const QString innermost = f.encryptor.calls.isEmpty()
                                  ? f.message.bodyText()
                                  : f.builder.lastRoute().layers.first().plaintext;
    // layers.first() is the last hop's layer, as layers are sealed from the far end. On a plain
    // route nothing was encrypted, so the message body itself is examined.
    const QString block =
        lines({QStringLiteral("##"), QStringLiteral("Subject: ") + innerSubject, {}});
    // Works in both directions: a row with an inner subject needs the block, and a row without one
    // expects no "##" block with an empty Subject: either.
    QCOMPARE(innermost.contains(block), !innerSubject.isEmpty());
    // The text handed to PGP may carry one more CRLF after the body, so both endings are accepted.
    QVERIFY(innermost.endsWith(Body + CRLF) || innermost.endsWith(Body));
}

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChainBuilder)
#include "test_chain_builder.moc"
