// Random hops of a chain: chosen from the offered remailers that meet the reliability limits,
// never next to the same remailer, drawn from the system's cryptographic source.

#include "core/remailers/ChainBuilder.h"
#include "core/remailers/RandomHops.h"
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/TextHelpers.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QSet>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Builds a selector line: the address padded to 33 columns, then the figures. The figures bring
// their own leading spaces, so a test controls the columns exactly.
QString entry(const QString& address, const char* figures) {
    return address.leftJustified(33) + QLatin1String(figures);
}

// 30 remailers: rm0..rm9 fast and reliable, rm10..rm19 too slow or too often down, rm20..rm29
// right at the limits.
QStringList generatedCandidates() {
    // Entry i of the list is rm followed by i, which lets the tests pick remailers by index.
    QStringList list;
    for (int i = 0; i < 10; ++i) {
        list.append(entry(u"rm%1@r.example"_s.arg(i), "  0:12:00 99.90%"));
    }
    for (int i = 10; i < 15; ++i) {
        // One second over the limit of 36 hours.
        list.append(entry(u"rm%1@r.example"_s.arg(i), " 36:00:01 99.90%"));
    }
    for (int i = 15; i < 20; ++i) {
        // Fast, but a hundredth of a percent below the limit of 98%.
        list.append(entry(u"rm%1@r.example"_s.arg(i), "  0:01:00 97.99%"));
    }
    for (int i = 20; i < 30; ++i) {
        // Exactly 36 hours and 98%. Both limits are inclusive, so these ten must be drawn like the
        // first ten.
        list.append(entry(u"rm%1@r.example"_s.arg(i), " 36:00:00 98.00%"));
    }
    return list;
}

}  // namespace

// Works upwards from reading the figures of one entry, through drawing hops for a chain, to a
// whole build by ChainBuilder. ResolveRandomHops works on the chain in AppState: it replaces the
// random entries in place and returns an empty string, or returns a message and leaves the chain
// alone.
class TestRandomHops : public QObject {
    Q_OBJECT
  private slots:
    void entryFigures_data();
    void entryFigures();
    void drawsRespectLimitsAndNeighbours();
    void tooFewRemailersIsAMessage_data();
    void tooFewRemailersIsAMessage();
    void systemDrawStaysBelowItsBound();
    void builderWrapsForTheChosenHop();
};

void TestRandomHops::entryFigures_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("upTime");
    QTest::newRow("h:mm:ss") << entry(u"a@b"_s, "  1:30:00 99.98%") << true << 1.5 << 99.98;
    // 36 seconds are 36 / 3600 = 0.01 hours.
    QTest::newRow("full up time") << entry(u"a@b"_s, " 0:00:36 100.00%") << true << 0.01 << 100.0;
    QTest::newRow("long latency") << entry(u"a@b"_s, " 48:00:00 90%") << true << 48.0 << 90.0;
    // Padded to the full width but with nothing behind it, while "short entry" below ends before
    // the column where figures start. The zeros of the invalid rows are not compared.
    QTest::newRow("no figures") << entry(u"a@b"_s, "") << false << 0.0 << 0.0;
    QTest::newRow("words") << entry(u"a@b"_s, "  soon  mostly") << false << 0.0 << 0.0;
    QTest::newRow("short entry") << u"a@b"_s << false << 0.0 << 0.0;
}

void TestRandomHops::entryFigures() {
    QFETCH(QString, entry);
    QFETCH(bool, valid);
    QFETCH(double, hours);
    QFETCH(double, upTime);
    const std::optional<HopFigures> figures = EntryFigures(entry);
    QCOMPARE(figures.has_value(), valid);
    // The optional may be read only when it holds figures. The hours are compared with a small
    // tolerance, as they come from a division.
    if (valid) {
        QVERIFY(qAbs(figures->latencyHours - hours) < 1e-9);
        QCOMPARE(figures->upTime, upTime);
    }
}

// Resolves the same chain 2000 times, checks the rules on each result, and collects who was drawn
// at which place.
void TestRandomHops::drawsRespectLimitsAndNeighbours() {
    const QStringList candidates = generatedCandidates();
    const QString& fixed = candidates.at(3);
    QSet<QString> eligible;
    for (int i = 0; i < 30; ++i) {
        // rm0 to rm9 and rm20 to rm29, so 20 of the 30 are eligible.
        if (i < 10 || i >= 20) {
            eligible.insert(candidates.at(i));
        }
    }
    std::array<QSet<QString>, 4> seen;
    for (int draw = 0; draw < 2000; ++draw) {
        // A fresh state for each draw, since resolving overwrites the random entries.
        AppState state;
        state.Chain = {RandomHopEntry(), RandomHopEntry(), fixed, RandomHopEntry()};
        state.ChainCount = 4;
        const QString problem = ResolveRandomHops(state, candidates);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(state.Chain.at(2), fixed);
        for (int j = 0; j < 4; ++j) {
            QVERIFY2(eligible.contains(state.Chain.at(j)), qPrintable(state.Chain.at(j)));
            if (j > 0) {
                // Compares the addresses only, the first word of each entry.
                QVERIFY(FirstWord(state.Chain.at(j)) != FirstWord(state.Chain.at(j - 1)));
            }
            seen[j].insert(state.Chain.at(j));
        }
    }
    // Every eligible remailer turns up at every random hop that may hold it.
    QCOMPARE(seen[0].size(), 20);
    // Places 1 and 3 stand next to the fixed remailer at place 2 and can hold only the other 19.
    // Place 0 does not touch it and may hold all 20. With 2000 draws a remailer is expected about
    // 100 times at a place, so a missing one points to a fault in the drawing and not to chance.
    QCOMPARE(seen[1], eligible - QSet<QString>{fixed});
    QCOMPARE(seen[3], eligible - QSet<QString>{fixed});
}

void TestRandomHops::tooFewRemailersIsAMessage_data() {
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("chain");
    const QString only = entry(u"one@r.example"_s, "  0:05:00 99.00%");
    const QString slow = entry(u"slow@r.example"_s, " 40:00:00 99.00%");
    QTest::newRow("none offered") << QStringList() << QStringList{RandomHopEntry()};
    QTest::newRow("none reliable") << QStringList{slow} << QStringList{RandomHopEntry()};
    // One remailer is within the limits, but it would have to stand next to itself.
    QTest::newRow("two random hops, one remailer")
        << QStringList{only, slow} << QStringList{RandomHopEntry(), RandomHopEntry()};
    // The remailer is good and offered, yet the user has already put it beside the random hop.
    QTest::newRow("the neighbour is the only one")
        << QStringList{only} << QStringList{only, RandomHopEntry()};
}

void TestRandomHops::tooFewRemailersIsAMessage() {
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, chain);
    AppState state;
    state.Chain = chain;
    state.ChainCount = int(chain.size());
    const QString problem = ResolveRandomHops(state, candidates);
    QVERIFY2(problem.startsWith(u"Not enough remailers for random hop "_s), qPrintable(problem));
    // The message has to name the limits, so the user can see why remailers were left out.
    QVERIFY2(problem.contains(u"at least 98% and a latency of at most 36 hours"_s),
             qPrintable(problem));
    // No shorter chain: the chain stays as the user made it.
    QCOMPARE(state.Chain, chain);
}

void TestRandomHops::systemDrawStaysBelowItsBound() {
    QSet<quint32> drawn;
    for (int i = 0; i < 500; ++i) {
        // 500 draws for 7 values make it practically certain that each value appears, so the size
        // check below does not fail by chance.
        const quint32 value = SystemHopDraw(7);
        QVERIFY(value < 7);
        drawn.insert(value);
    }
    QCOMPARE(drawn.size(), 7);
    // With a bound of 1, zero is the only value left.
    QCOMPARE(SystemHopDraw(1), 0U);
}

void TestRandomHops::builderWrapsForTheChosenHop() {
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    ScriptedEngineDialogs dialogs{state};
    ScriptedEncryptor encryptor{message};
    ChainBuilder builder{state, message, dialogs, prompts, encryptor};
    const QString fast = entry(u"fast@r.example"_s, "  0:05:00 99.50%");
    const QString named = entry(u"named@r.example"_s, "  0:05:00 99.50%");
    // Leaves one choice for a random hop beside "named": "fast", as "down" has only 50% up time.
    // The result of the build is therefore known in advance.
    state.List1 = {fast, named, entry(u"down@r.example"_s, "  0:05:00 50.00%")};
    // One capability line for each remailer in the list, with the count below to match.
    state.RemailerCaps = {u"<fast@r.example> cpunk"_s, u"<named@r.example> cpunk"_s,
                          u"<down@r.example> cpunk"_s};
    state.RemailerCapsCount = 3;
    // Fills the selector from the lists, so it has to come after they are set and before an item
    // is selected.
    FilterRemailerList(message, state);
    message.selectSelectorItem(1);  // "chain"
    message.setToText(u"r@dest.example"_s);
    message.setBodyText(u"Hi."_s + CRLF);
    dialogs.answerChainEditor({named, RandomHopEntry()});

    QVERIFY(builder.BuildRemailerChain());

    QCOMPARE(message.toText(), u"named@r.example"_s);
    // The outer block tells "named" to send on to "fast", and the inner one tells "fast" to send
    // to the recipient. The original text comes last, unchanged.
    QCOMPARE(message.bodyText(),
             u"::"_s + CRLF + u"Request-Remailing-To: fast@r.example"_s + CRLF + CRLF + u"::"_s +
                 CRLF + u"Request-Remailing-To: r@dest.example"_s + CRLF + CRLF + u"Hi."_s + CRLF);

    // With no remailer left for the random hop the build stops before anything changes.
    message.setBodyText(u"Hi."_s + CRLF);
    // The first build replaced both recipient and body, so they are set again to show that the
    // failing build leaves them alone.
    message.setToText(u"r@dest.example"_s);
    message.selectSelectorItem(1);
    // The random hop now stands between "named" and "fast", which rules out both, and "down" is
    // too unreliable.
    dialogs.answerChainEditor({named, RandomHopEntry(), fast});
    QVERIFY(!builder.BuildRemailerChain());
    QCOMPARE(message.bodyText(), u"Hi."_s + CRLF);
    QCOMPARE(message.toText(), u"r@dest.example"_s);
    QCOMPARE(prompts.records.last().title, u"Nimbrel"_s);
    // Hops are counted from 1 in the message, so the middle one is hop 2.
    QVERIFY(prompts.records.last().text.startsWith(u"Not enough remailers for random hop 2"_s));
}

QTEST_GUILESS_MAIN(TestRandomHops)
#include "test_random_hops.moc"
