// The Type II remailers of the program directory (keys, list, statistics) and the routes a
// message takes through them: named hops, random hops within the thresholds and never close
// to themselves, copies through different first hops to one last hop.

#include "core/remailers/MixmasterMessage.h"
#include "core/remailers/MixmasterRemailers.h"
#include "core/state/PlainMessage.h"
#include "tests/support/MixTestRemailer.h"
#include "tests/support/ToolRun.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Lies within the validity of the test keys and matches the date at the head of the statistics
// table.
const QDate Today(2027, 1, 3);

// mix0..mix5 fast and reliable, mix6 too often down, mix7 too slow, mix8 without statistics.
const std::deque<MixTestRemailer>& remailers() {
    return sharedMixTestRemailers(9);
}

// Pads the values to fixed columns: 9 for the name, 34 for the address, 8 for the latency and 7
// for the up time. "0:05:00" gets one space in front and "40:00:00" fills its column. Longer
// values are not cut but push the rest of the row to the right.
QByteArray statisticsRow(const MixTestRemailer& remailer, const char* latency, const char* upTime) {
    return (remailer.name().leftJustified(9) + remailer.address().leftJustified(34) +
            u"++++++++++++ "_s + QString::fromLatin1(latency).rightJustified(8) + u' ' +
            QString::fromLatin1(upTime).rightJustified(7) + u"\r\n"_s)
        .toLatin1();
}

// A temporary program directory with the key ring, the remailer list and the statistics table. It
// is removed with the object, so a test must keep it for as long as it loads from it.
struct ProgramDirectory {
    QTemporaryDir directory;

    ProgramDirectory() {
        QByteArray pubring;
        QByteArray list;
        QByteArray table =
            " Last Updated - 1/3/2027\r\nname     address   history  latency  "
            "uptime\r\n------\r\n";
        for (const MixTestRemailer& remailer : remailers()) {
            pubring += remailer.pubringEntry();
            list += remailer.listLine() + "\n";
        }
        // Five minutes and 99.90% are well within the limits of 98% and 36 hours that most tests
        // pass.
        for (int i = 0; i < 6; ++i) {
            table += statisticsRow(remailers().at(i), "0:05:00", "99.90%");
        }
        // Fails on up time alone, as its latency is that of the first six.
        table += statisticsRow(remailers().at(6), "0:05:00", "90.00%");
        // Fails on latency alone: 40 hours against 36, at a full 100%. mix8 gets no row at all,
        // though its key and its list line are there.
        table += statisticsRow(remailers().at(7), "40:00:00", "100.00%");
        writeFileBytes(directory.filePath(u"pubring.mix"_s), pubring);
        writeFileBytes(directory.filePath(u"type2.list"_s), list);
        writeFileBytes(directory.filePath(u"mlist.txt"_s), table);
    }
    // Reads the files anew on each call, so a test can load again for another day or after
    // removing a file.
    MixmasterRemailers load(QDate day = Today) const {
        return LoadMixmasterRemailers(directory.path(), day);
    }
};

// Reduces a route to its names, so that routes can be compared and shown in failure messages.
QStringList namesOf(const QList<MixKey>& route) {
    QStringList names;
    for (const MixKey& key : route) {
        names << key.name;
    }
    return names;
}

}  // namespace

// LoadMixmasterRemailers reads the directory, ResolveMixRoutes turns a chain of names and random
// entries into routes of keys, and the last two tests show what becomes of those routes: the
// preview text and the finished packets. Chains here are given as text, as a user would enter
// them.
class TestMixmasterRoutes : public QObject {
    Q_OBJECT

  private slots:
    void readsTheProgramDirectory() {
        const ProgramDirectory home;
        MixmasterRemailers loaded = home.load();
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.ring.keys.size(), 9);
        // One fewer than the keys, since mix8 has no statistics.
        QCOMPARE(loaded.statistics.size(), 8);
        // Statistics are looked up by address, and 40:00:00 becomes 40.0 hours.
        QCOMPARE(loaded.statistics.value(u"mix7@mix.test"_s).latencyHours, 40.0);
        // Nine remailers without mix6 (up time), mix7 (latency) and mix8 (no figures).
        QCOMPARE(loaded.reliable(98, 36).size(), 6);

        // The test keys are valid from 2026-12-01 to 2027-12-01.
        loaded = home.load(QDate(2028, 1, 1));
        // After their last day the keys are left out of the ring, each with its reason in refused,
        // so the user can be told why a remailer is missing.
        QCOMPARE(loaded.ring.keys.size(), 0);
        QCOMPARE(loaded.ring.refused.first(),
                 u"mix0 (mix0@mix.test): its key is not valid today."_s);

        QFile::remove(home.directory.filePath(u"pubring.mix"_s));
        QVERIFY(home.load().error.contains(u"pubring.mix is not in the program directory"_s));
    }

    // The limits hold for random hops only. The chain names the too unreliable, the too slow and
    // the unmeasured remailer, one of them by address, and must come back unchanged.
    void namedHopsStayAsGiven() {
        const ProgramDirectory home;
        const MixRoutes routes =
            ResolveMixRoutes(home.load(), {u"mix6"_s, u"mix7@mix.test"_s, u"mix8"_s}, 1, 98, 36);
        QCOMPARE(routes.error, QString());
        QCOMPARE(namesOf(routes.routes.first()), (QStringList{u"mix6"_s, u"mix7"_s, u"mix8"_s}));
    }

    void randomHopsKeepTheRules() {
        const ProgramDirectory home;
        const MixmasterRemailers loaded = home.load();
        const QSet<QString> reliable{u"mix0"_s, u"mix1"_s, u"mix2"_s,
                                     u"mix3"_s, u"mix4"_s, u"mix5"_s};
        QSet<QString> seen;
        // The hops are drawn at random, so one run proves little. 60 runs with 3 copies check the
        // rules on 180 routes.
        for (int run = 0; run < 60; ++run) {
            // Five hops with a named one in the middle, in three copies.
            const MixRoutes routes = ResolveMixRoutes(
                loaded, {u"random"_s, u"random"_s, u"mix1"_s, u"random"_s, u"random"_s}, 3, 98, 36);
            QCOMPARE(routes.error, QString());
            QCOMPARE(routes.routes.size(), 3);
            QSet<QString> firstHops;
            for (const QList<MixKey>& route : routes.routes) {
                const QStringList names = namesOf(route);
                QCOMPARE(names.at(2), u"mix1"_s);
                // The copies have to meet at one remailer, so even a random last hop must be the
                // same in each of them.
                QCOMPARE(names.last(), namesOf(routes.routes.first()).last());
                firstHops << names.first();
                for (qsizetype j = 0; j < names.size(); ++j) {
                    QVERIFY2(reliable.contains(names.at(j)), qPrintable(names.join(u',')));
                    // Compares each hop with the next two: a remailer may come back only after two
                    // others. As mix1 stands in the middle of five, the other four hops are all
                    // within its reach and cannot be mix1.
                    for (qsizetype k = j + 1; k < names.size() && k <= j + 2; ++k) {
                        QVERIFY2(names.at(j) != names.at(k), qPrintable(names.join(u',')));
                    }
                    seen << names.at(j);
                }
            }
            // Three copies need three different first hops.
            QCOMPARE(firstHops.size(), 3);
        }
        // Over the runs each suitable remailer must turn up: mix1 through its fixed place, the
        // other five by being drawn.
        QCOMPARE(seen, reliable);
    }

    // The error column holds only part of the message, because the test looks for it with
    // contains.
    void refusesRoutesThatCannotBe_data() {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<int>("copies");
        QTest::addColumn<double>("minReliability");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown") << QStringList{u"mix1"_s, u"nobody"_s} << 1 << 98.0
                                 << u"nobody is not among the Mixmaster remailers"_s;
        QTest::newRow("no hop") << QStringList{} << 1 << 98.0 << u"1 to 20 remailers"_s;
        // With one hop the first is also the last, so copies could not start apart and still end
        // together.
        QTest::newRow("copies of one hop")
            << QStringList{u"mix1"_s} << 2 << 98.0 << u"the chain needs at least two remailers"_s;
        // 99.95 is more than the 99.90 of mix0 to mix5, and mix7 with its 100% still fails on
        // latency, so nobody is left.
        QTest::newRow("nobody reliable enough")
            << QStringList{u"random"_s, u"mix1"_s} << 1 << 99.95
            << u"Not enough Mixmaster remailers for hop 1 of copy 1: 0 have"_s;
        // mix1 follows the first hop and cannot be drawn for it. That leaves mix0, mix2, mix3,
        // mix4 and mix5 for five copies and nothing for the sixth.
        QTest::newRow("more copies than first hops")
            << QStringList{u"random"_s, u"mix1"_s} << 6 << 98.0
            << u"Not enough Mixmaster remailers for hop 1 of copy 6"_s;
    }
    void refusesRoutesThatCannotBe() {
        QFETCH(QStringList, chain);
        QFETCH(int, copies);
        QFETCH(double, minReliability);
        QFETCH(QString, error);
        const ProgramDirectory home;
        const MixRoutes routes = ResolveMixRoutes(home.load(), chain, copies, minReliability, 36);
        QVERIFY2(routes.error.contains(error), qPrintable(routes.error));
        // An error must come without routes, even when some copies could have been resolved.
        QVERIFY(routes.routes.isEmpty());
    }

    void previewSaysWhatEachHopSees() {
        const ProgramDirectory home;
        const MixmasterRemailers loaded = home.load();
        MixRoutes routes = ResolveMixRoutes(loaded, {u"mix0"_s, u"mix1"_s, u"mix2"_s}, 1, 98, 36);
        // The number passed last is the packets per copy and goes into the title line. The last
        // hop's line differs from the others because only that hop sees the message. Three hops of
        // 5 minutes give the delay of 0:15.
        QCOMPARE(
            MixPreviewLines(routes, loaded, 2),
            (QStringList{
                u"Copy 1 of 1, 2 packet(s) of 20480 bytes each:"_s,
                u"  1. mix0 (mix0@mix.test) sees a packet of 20480 bytes from you and the next "
                u"hop, mix1 (mix1@mix.test); nothing of the message."_s,
                u"  2. mix1 (mix1@mix.test) sees a packet of 20480 bytes from mix0 and the next "
                u"hop, mix2 (mix2@mix.test); nothing of the message."_s,
                u"  3. mix2 (mix2@mix.test) sees a packet of 20480 bytes from mix1, then the "
                u"recipients, the header lines and the body it delivers."_s,
                u"  Expected delay: 0:15 hours."_s}));
        routes = ResolveMixRoutes(loaded, {u"mix0"_s, u"mix8"_s}, 1, 98, 36);
        // A single hop without statistics makes the whole delay unknown; it must not count as
        // zero.
        QVERIFY(MixPreviewLines(routes, loaded, 1).last().contains(u"unknown"_s));
    }

    // First checks how the fields of the window are sorted into a delivery, then builds the
    // packets from the same message and opens them by hand at both hops.
    void messageBecomesTheDelivery() {
        PlainMessage message;
        message.setHeaderCaption(1, u"To:"_s);
        message.setHeaderCaption(2, u"Subject:"_s);
        message.setHeaderCaption(3, u"Bcc:"_s);
        message.setHeaderCaption(4, u"Cc:"_s);
        for (int row = 1; row <= 4; ++row) {
            message.setHeaderVisible(row, true);
        }
        message.setToText(u"a@x.example, b@y.example"_s);
        message.setHeaderText(2, u"Plans"_s);
        message.setHeaderText(3, u"hidden@z.example"_s);
        message.setHeaderText(4, u"c@x.example"_s);
        message.setBodyText(u"One\r\nTwo\r\n"_s);
        const MixDelivery delivery = MixDeliveryOf(message);
        // The To line is split at the comma. The Cc address appears only as a header line, and the
        // Bcc address in neither of the two lists.
        QCOMPARE(delivery.destinations, (QStringList{u"a@x.example"_s, u"b@y.example"_s}));
        QCOMPARE(delivery.headerLines, (QStringList{u"Subject: Plans"_s, u"Cc: c@x.example"_s}));
        // Line ends go from CRLF to a plain newline.
        QCOMPARE(delivery.body, QByteArray("One\nTwo\n"));

        const ProgramDirectory home;
        const MixmasterRemailers loaded = home.load();
        const MixRoutes routes = ResolveMixRoutes(loaded, {u"mix0"_s, u"mix1"_s}, 1, 98, 36);
        const MixmasterMail mail = BuildMixmasterMail(message, routes, Today);
        QCOMPARE(mail.error, QString());
        QCOMPARE(mail.mails.size(), 1);
        // The first hop learns the address of the second, and its inner packet can then be opened
        // by that one.
        const MixHopView first = remailers().at(0).open(mail.mails.first().packet);
        QCOMPARE(first.nextAddress, u"mix1@mix.test"_s);
        const MixHopView last = remailers().at(1).open(first.next);
        QCOMPARE(last.error, QString());
        QVERIFY(last.chunk.endsWith("One\nTwo\n"));

        // The routes are still good, so the error below can come only from the missing recipient.
        message.setToText(QString());
        QVERIFY(BuildMixmasterMail(message, routes, Today).error.contains(u"no recipient"_s));
    }
};

QTEST_GUILESS_MAIN(TestMixmasterRoutes)
#include "test_mixmaster_routes.moc"
