/*
 * Checks which entries FilterRemailerList puts into the selector of a PlainMessage, given the
 * remailer list, the capability lines and the option check marks. The table-driven tests come in
 * pairs: a _data method fills the rows, and the method of the same name runs once for each row,
 * sets the marks, filters and compares the selector. They share one AppState, which is built anew
 * before each row, so a test may overwrite its fields freely. The last test has no written
 * expectations: it generates lists from seeds and compares the filter with a plain line-by-line
 * search.
 */
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/LineByLineSearch.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>

using namespace nimbrel;

namespace {

// The order matters: sameAsTheLineByLineSearch takes bit k of its mask as the item at index k and
// hands the same mask to LineByLineSelector. Moving an item would make the two sides check
// different options.
const QStringList optionItems = {
    QStringLiteral("RemailersCP"),    QStringLiteral("RemailersAnonSend"),
    QStringLiteral("RemailersXAnon"), QStringLiteral("RemailersPGP"),
    QStringLiteral("RemailersCut"),   QStringLiteral("RemailersLatent"),
    QStringLiteral("RemailersHash"),  QStringLiteral("RemailersPost"),
};

// Entries as the remailer list holds them: the padded address column, then the statistics.
QString entry(const char* address) {
    return QString::fromLatin1(address).leftJustified(33) + QStringLiteral("  1:02:03 99.98%");
}

// Sets every item, on or off, so no mark is left at a default. A name that is not in optionItems
// is passed over without a word, so a misspelt option checks nothing.
void checkOnly(PlainMessage& message, const QStringList& options) {
    for (const QString& item : optionItems) {
        message.setChecked(item, options.contains(item));
    }
}

// Drawn for the generated capability lines only. They are in lower case because keywords match
// case-sensitively; the upper-case form that must not match comes from the filler.
const std::array<QLatin1String, 8> keywords = {
    QLatin1String("cpunk"), QLatin1String("eric"),   QLatin1String("penet"), QLatin1String("pgp"),
    QLatin1String("cut"),   QLatin1String("latent"), QLatin1String("hash"),  QLatin1String("post")};

// Remailer lists whose addresses overlap: one is often part of another ("a@x.ex" in
// "ba@x.ex" and "a@x.exa"), some entries are empty, start with a blank or, unless
// longAddressesOnly, are one character, some repeat, and the capability lines hold addresses
// inside other text, keywords alone, inside punctuation, joined to other words and to letters
// outside ASCII, and characters no address uses.
AppState generatedStores(quint32 seed, bool longAddressesOnly) {
    // The same seed gives the same lists, so the seed in a failure message is enough to rebuild
    // them. One more draw anywhere in this function changes everything generated after it.
    QRandomGenerator random(seed);
    // bounded(n) yields 0 to n - 1, so the list handed in must not be empty.
    const auto pick = [&random](const QStringList& from) {
        return from.at(random.bounded(int(from.size())));
    };
    // "a" ends "ba" and begins "ab", "rm" begins "rm1", and "Rm" differs from "rm" in case alone,
    // so a search that ignores case or stops at the first hit gives a different result.
    const QStringList locals{QStringLiteral("a"),  QStringLiteral("ba"),  QStringLiteral("ab"),
                             QStringLiteral("rm"), QStringLiteral("rm1"), QStringLiteral("Rm")};
    const QStringList domains{QStringLiteral("x.ex"), QStringLiteral("x.exa"),
                              QStringLiteral("y.ex"), QStringLiteral("\u00e9t\u00e9.ex")};
    // 40 draws from 6 x 4 = 24 possible addresses, so some are certain to repeat.
    QStringList addresses;
    for (int i = 0; i < 40; ++i) {
        addresses.append(pick(locals) + QLatin1Char('@') + pick(domains));
    }
    AppState state;
    for (int i = 0; i < 60; ++i) {
        const int kind = random.bounded(20);
        if (kind == 0) {
            state.List1.append(QString());
        } else if (kind == 1) {
            state.List1.append(QStringLiteral("  1:00:00 99.0%"));
        } else if (kind == 2 && !longAddressesOnly) {
            state.List1.append(entry("z"));  // one character, found inside the filler
        } else {
            state.List1.append(entry(qPrintable(pick(addresses))));
        }
    }
    // Brackets are separate pieces, so an address may stand with both, one or none. The euro sign
    // lies outside Latin-1, and the accented letters touch a keyword to test where a word begins
    // and ends.
    const QStringList filler{QStringLiteral("<"),
                             QStringLiteral("> "),
                             QStringLiteral(" "),
                             QStringLiteral("z"),
                             QStringLiteral("$remailer{\"x\"} = \""),
                             QStringLiteral("\u20ac"),
                             QStringLiteral("cutmarks"),
                             QStringLiteral("CPUNK"),
                             QStringLiteral(" (post) "),
                             QStringLiteral(" cut,pgp "),
                             QStringLiteral(" \u00e9cpunk "),
                             QStringLiteral(" hash\u00e9 "),
                             QStringLiteral(" 1latent "),
                             QStringLiteral(" eric\"; "),
                             QStringLiteral("@")};
    for (int i = 0; i < 80; ++i) {
        QString line;
        // The upper bound is excluded, so a line gets one to eight pieces. No piece is empty, so
        // no line is either.
        for (int piece = random.bounded(1, 9); piece > 0; --piece) {
            switch (random.bounded(3)) {
                case 0:
                    line += pick(addresses);
                    break;
                case 1:
                    line += keywords.at(random.bounded(int(keywords.size())));
                    break;
                default:
                    line += pick(filler);
            }
        }
        state.RemailerCaps.append(line);
    }
    // The filter goes by this count as well as by the list, so lines beyond it would be left out
    // of the comparison.
    state.RemailerCapsCount = int(state.RemailerCaps.size());
    return state;
}

}  // namespace

class TestRemailerFilter : public QObject {
    Q_OBJECT

  private:
    AppState state;

  private slots:
    // Qt Test calls this before each test method and each data row.
    void init() {
        // Starting from a new AppState also drops a RemailerType or a line count that an earlier
        // row set.
        state = AppState();
        state.List1 = {entry("alpha@r.example"), entry("beta@r.example"), entry("gamma@r.example"),
                       entry("delta@r.example"), entry("eps@r.example"),  entry("theta@r.example"),
                       entry("Iota@r.example")};
        state.RemailerCaps = {
            QStringLiteral("$remailer{\"alpha\"} = \"<alpha@r.example> cpunk pgp hash latent "
                           "cutmarks post\";"),
            QStringLiteral("$remailer{\"beta\"} = \"<beta@r.example> eric penet\";"),
            QStringLiteral("$remailer{\"gamma\"} = \"<gamma@r.example> cpunk\";"),
            // eps spreads its keywords over two lines.
            QStringLiteral("$remailer{\"eps\"} = \"<eps@r.example> cpunk pgp\";"),
            QStringLiteral("$remailer{\"eps\"} = \"<eps@r.example> latent hash\";"),
            // Keywords and addresses match case-sensitively.
            QStringLiteral("$remailer{\"theta\"} = \"<theta@r.example> CPUNK PGP\";"),
            QStringLiteral("$remailer{\"iota\"} = \"<iota@r.example> cpunk\";"),
            // A capability line of a remailer that is not in the list.
            QStringLiteral("$remailer{\"zeta\"} = \"<zeta@r.example> cpunk pgp\";"),
        };
        state.RemailerCapsCount = int(state.RemailerCaps.size());
    }

    // The expected entries follow the order of List1, after the fixed ones. "none" is in every
    // row, while "chain" appears when RemailersCP is checked and RemailersPost is not.
    void offersEntriesWithAllCheckedOptions_data() {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("expected");
        const QString none = QStringLiteral("none");
        const QString chain = QStringLiteral("chain");
        const QString alpha = entry("alpha@r.example");
        const QString beta = entry("beta@r.example");
        const QString gamma = entry("gamma@r.example");
        const QString eps = entry("eps@r.example");
        const QString theta = entry("theta@r.example");

        // Without any option every listed remailer with a capability line is offered; delta has
        // none and Iota's line names "iota".
        QTest::newRow("no option")
            << QStringList() << QStringList{none, alpha, beta, gamma, eps, theta};
        QTest::newRow("cypherpunk") << QStringList{QStringLiteral("RemailersCP")}
                                    << QStringList{none, chain, alpha, gamma, eps};
        QTest::newRow("anon-send")
            << QStringList{QStringLiteral("RemailersAnonSend")} << QStringList{none, beta};
        QTest::newRow("x-anon") << QStringList{QStringLiteral("RemailersXAnon")}
                                << QStringList{none, beta};
        QTest::newRow("pgp") << QStringList{QStringLiteral("RemailersPGP")}
                             << QStringList{none, alpha, eps};
        // alpha's line has no separate word "cut"; "cutmarks" counts because it begins with the
        // keyword.
        QTest::newRow("cut found in cutmarks")
            << QStringList{QStringLiteral("RemailersCut")} << QStringList{none, alpha};
        QTest::newRow("latent") << QStringList{QStringLiteral("RemailersLatent")}
                                << QStringList{none, alpha, eps};
        QTest::newRow("hash") << QStringList{QStringLiteral("RemailersHash")}
                              << QStringList{none, alpha, eps};
        QTest::newRow("post") << QStringList{QStringLiteral("RemailersPost")}
                              << QStringList{none, alpha};
        QTest::newRow("cypherpunk posting drops chain")
            << QStringList{QStringLiteral("RemailersCP"), QStringLiteral("RemailersPost")}
            << QStringList{none, alpha};
        // Neither line of eps holds all four keywords: the first gives cpunk and pgp, the second
        // latent and hash. It is offered only if the marks of both lines are put together.
        QTest::newRow("marks kept across lines of one remailer")
            << QStringList{QStringLiteral("RemailersCP"), QStringLiteral("RemailersPGP"),
                           QStringLiteral("RemailersLatent"), QStringLiteral("RemailersHash")}
            << QStringList{none, chain, alpha, eps};
        // beta has penet without cpunk, and alpha, gamma and eps have cpunk without penet. "chain"
        // stays, since it does not depend on a remailer matching.
        QTest::newRow("no remailer has all")
            << QStringList{QStringLiteral("RemailersCP"), QStringLiteral("RemailersXAnon")}
            << QStringList{none, chain};
    }

    void offersEntriesWithAllCheckedOptions() {
        QFETCH(QStringList, checked);
        QFETCH(QStringList, expected);
        PlainMessage message;
        // An item from before the call must be gone afterwards; if the filter merely appended, the
        // comparison below would fail.
        message.addSelectorItem(QStringLiteral("stale"));
        checkOnly(message, checked);

        FilterRemailerList(message, state);

        QCOMPARE(message.selectorItems(), expected);
        QCOMPARE(message.selectorText(), QStringLiteral("none"));
    }

    // A keyword is a word of the line (or the start of one) beside the address and the
    // remailer's name, never a piece of either.
    void keywordsAreWordsBesideTheAddress_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("offered");
        const QString anonSend = QStringLiteral("RemailersAnonSend");
        const QString post = QStringLiteral("RemailersPost");
        // "generic" ends in "eric", so a plain substring search would offer this remailer for
        // Anon-Send.
        QTest::newRow("eric inside the address")
            << QStringLiteral("$remailer{\"x\"} = \"<generic@r.example> cpunk\";") << anonSend
            << false;
        QTest::newRow("eric inside the name")
            << QStringLiteral("$remailer{\"generic\"} = \"<generic@r.example> cpunk\";") << anonSend
            << false;
        QTest::newRow("post as the name")
            << QStringLiteral("$remailer{\"post\"} = \"<generic@r.example> cpunk\";") << post
            << false;
        // Here the keyword even begins the address, so the rule about the start of a word is not
        // enough; the address itself has to be left out of the search.
        QTest::newRow("post inside the address")
            << QStringLiteral("<postmaster@generic.example> cpunk") << post << false;
        QTest::newRow("eric as a word")
            << QStringLiteral("$remailer{\"x\"} = \"<generic@r.example> cpunk eric\";") << anonSend
            << true;
        QTest::newRow("last word before the closing quote")
            << QStringLiteral("$remailer{\"x\"} = \"<generic@r.example> cpunk post\";") << post
            << true;
        QTest::newRow("keyword begins a longer word")
            << QStringLiteral("<generic@r.example> cpunk postonly") << post << true;
        // "generically" contains "eric" but does not begin with it, in contrast to "postonly" in
        // the row above.
        QTest::newRow("keyword in the middle of a word")
            << QStringLiteral("<generic@r.example> cpunk generically") << anonSend << false;
    }

    void keywordsAreWordsBesideTheAddress() {
        QFETCH(QString, line);
        QFETCH(QString, option);
        QFETCH(bool, offered);
        // The rows name one or the other of these addresses, so both are listed; the one missing
        // from the line is not offered.
        state.List1 = {entry("generic@r.example"), entry("postmaster@generic.example")};
        state.RemailerCaps = {line};
        state.RemailerCapsCount = 1;
        PlainMessage message;
        checkOnly(message, {option});

        FilterRemailerList(message, state);

        // "none" is always the first item, and "chain" cannot appear because no row checks
        // RemailersCP. A second item therefore means that the remailer was offered.
        QCOMPARE(message.selectorItems().size() > 1, offered);
    }

    // Under Anon-Send and X-Anon the greyed Advanced Cypherpunk check marks filter nothing.
    void cypherpunkOptionsApplyToCypherpunkOnly_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        // alpha has pgp and latent but not penet, and beta has penet but neither of the others, so
        // nobody meets all three marks. Under the other two types pgp and latent are ignored, and
        // beta passes on penet alone.
        QTest::newRow("cypherpunk") << int(CypherpunkType) << QStringList{QStringLiteral("none")};
        QTest::newRow("anon-send")
            << int(AnonSendType) << QStringList{QStringLiteral("none"), entry("beta@r.example")};
        QTest::newRow("x-anon") << int(XAnonType)
                                << QStringList{QStringLiteral("none"), entry("beta@r.example")};
    }

    void cypherpunkOptionsApplyToCypherpunkOnly() {
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        state.RemailerType = type;
        PlainMessage message;
        checkOnly(message, {QStringLiteral("RemailersXAnon"), QStringLiteral("RemailersPGP"),
                            QStringLiteral("RemailersLatent")});

        FilterRemailerList(message, state);

        QCOMPARE(message.selectorItems(), expected);
    }

    // RMINFO.TXT with only its first line stores no capability line at all; a count larger
    // than the lines held must not read past them.
    void capabilityCountBoundsTheLines_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no lines") << 0 << QStringList()
                                  << QStringList{QStringLiteral("none"), QStringLiteral("chain")};
        QTest::newRow("count beyond the lines")
            << 5 << QStringList{QStringLiteral("<gamma@r.example> cpunk")}
            << QStringList{QStringLiteral("none"), QStringLiteral("chain"),
                           entry("gamma@r.example")};
        // alpha is listed and its line has cpunk, but that line is the second one and the count is
        // 1, so alpha must be absent.
        QTest::newRow("lines beyond the count")
            << 1
            << QStringList{QStringLiteral("<gamma@r.example> cpunk"),
                           QStringLiteral("<alpha@r.example> cpunk")}
            << QStringList{QStringLiteral("none"), QStringLiteral("chain"),
                           entry("gamma@r.example")};
    }

    void capabilityCountBoundsTheLines() {
        QFETCH(int, count);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        // Replaces just the lines and their count; the seven entries from init() stay listed, so
        // what is offered depends on the lines read.
        state.RemailerCaps = lines;
        state.RemailerCapsCount = count;
        PlainMessage message;
        checkOnly(message, {QStringLiteral("RemailersCP")});

        FilterRemailerList(message, state);

        QCOMPARE(message.selectorItems(), expected);
    }

    // The selector offers exactly what looking for every entry in every line offers, for every
    // combination of options, over lists made to trip an index: overlapping addresses, empty
    // ones, repeats, characters outside Latin-1, and lists whose shortest address is long
    // enough for the search to pass over short runs unread.
    void sameAsTheLineByLineSearch() {
        for (quint32 seed = 1; seed <= 24; ++seed) {
            // Seeds 1 to 12 may hold one-character addresses; 13 to 24 leave them out, which lets
            // the search skip short runs.
            const AppState stores = generatedStores(seed, seed > 12);
            // Eight options give 2^8 = 256 masks, so 24 seeds make 6144 comparisons.
            for (unsigned checked = 0; checked < 256; ++checked) {
                PlainMessage message;
                for (int k = 0; k < int(optionItems.size()); ++k) {
                    // Mask 9, binary 1001, checks the items at index 0 and 3: RemailersCP and
                    // RemailersPGP.
                    message.setChecked(optionItems.at(k), ((checked >> k) & 1U) != 0);
                }
                FilterRemailerList(message, stores);
                const QStringList expected = LineByLineSelector(stores, checked);
                // Compared by hand rather than with QCOMPARE so that the failure names the seed
                // and the mask, which are enough to repeat it. QFAIL leaves the method at the
                // first difference.
                if (message.selectorItems() != expected) {
                    QFAIL(qPrintable(QStringLiteral("seed %1, options %2: %3 instead of %4")
                                         .arg(seed)
                                         .arg(checked)
                                         .arg(message.selectorItems().size())
                                         .arg(expected.size())));
                }
            }
        }
    }
};

// Runs under a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRemailerFilter)
#include "test_remailer_filter.moc"
