// Remailer statistics fetched over HTTP(S) from a server of the tests on loopback, converted
// into RMINFO.TXT and CPMAILERS.TXT, and installed only when every part arrived and was read.

#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsFormats.h"
#include "core/remailers/StatisticsSources.h"
#include "core/remailers/StatisticsUpdate.h"
#include "core/state/PlainMessage.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SettingsFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Both parts in one page, as pingers publish them.
const QByteArray Capabilities =
    "$remailer{\"dizum\"} = \"<remailer@dizum.example>  cpunk max pgp hash latent cut ek\";\n"
    "$remailer{\"frell\"} = \"<remailer@frell.example> cpunk pgp hash latent\";\n";
const QByteArray Table =
    "Last update: Fri 25 Dec 2026 08:00:02 GMT\n"
    "remailer  email address                        history  latency  uptime\n"
    "-----------------------------------------------------------------------\n"
    "dizum    remailer@dizum.example               ++++++++++++  1:10:43 100.00%\n"
    "frell    remailer@frell.example               +-+ ++*+++++     5:49  99.5%\n"
    "\n"
    "Remailers that have not been seen for a while are not listed.\n";
// A page as published lists are found: single quotes, a missing semicolon, seconds-only
// latencies, an empty history with a negative up time, blanks inside a history, and lines that
// cannot be read (a lone CR, a NUL, a broken line), each on a line of its own.
const char OddPageText[] =
    "$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk max pgp hash latent cut ek\";\n"
    "$remailer{'cyber'} = '<alias@cyber.example> alpha pgp';\n"
    "$remailer{\"frell\"} = \"<remailer@frell.example> cpunk pgp hash latent\"\n"
    "$remailer{\"zz\"} = \"<zz@evil.example>\rRCPT TO:<e@x.ex> cpunk\";\n"
    "$remailer{\"nul\"} = \"<n@x.example\0evil> cpunk\";\n"
    "$remailer{\"bad\"} = cpunk;\n"
    "\n"
    "Last update: Sat 02 Jan 2027 11:00:02 GMT\n"
    "remailer  email address                        history  latency  uptime\n"
    "-----------------------------------------------------------------------\n"
    "dizum    remailer@dizum.example           ************      :34 100.00%\n"
    "frell    remailer@frell.example           ++  ++   +++       48  99.50%\n"
    "newbie   new@remailer.example                               :00  -0.50%\n"
    "zz       zz@evil.example\rRCPT             ************    20:00 100.00%\n"
    "broken   broken@remailer.example          ++++++++++++     soon  99.00%\n"
    "\n";
const QByteArray OddPage(OddPageText, sizeof OddPageText - 1);  // with its NUL
const QByteArray Published = Capabilities + "\nGroups of remailers:\n(dizum frell)\n\n" + Table;

// A file that can't be opened gives a marker text, so a comparison tells it apart from an empty
// file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Everything one update needs: a settings directory with old files, a message whose selector is
// refilled, a server and the update itself. The update is built from the state and the message, so
// they are declared before it and outlive it.
struct UpdateFixture {
    SettingsFixture settings;
    PlainMessage message;
    HttpTestServer server;
    StatisticsUpdate update{settings.state, message};
    // Three heading lines, then a row with nine blanks in the name columns, so that the address
    // starts at column 10. The row ends inside the address columns, so its entry is the bare
    // address without padding.
    QByteArray oldList = "old list\r\nheads\r\nrule\r\n         old@remailer.example\r\n";
    QByteArray oldCaps = "old\r\n<old@remailer.example> cpunk\r\n";

    // The old files are loaded as well as written, so a failed update can be checked both on disk
    // and in memory.
    UpdateFixture() {
        settings.writeDataFile(u"CPMAILERS.TXT"_s, oldList);
        settings.writeDataFile(u"RMINFO.TXT"_s, oldCaps);
        LoadRemailerList(settings.state);
        LoadRemailerCaps(settings.state);
    }

    QString file(const char* name) const {
        return settings.directory.filePath(QLatin1String(name));
    }

    // Runs one update to its end; the outcome and its message.
    std::pair<bool, QString> run(const StatisticsSources& sources) {
        // The spy has to exist before start(), because an update that is refused at once may
        // report its outcome before start() returns.
        QSignalSpy finished(&update, &StatisticsUpdate::finished);
        update.start(sources, QNetworkProxy(QNetworkProxy::NoProxy));
        // The test for an empty spy comes first: wait() waits for a further signal, so after an
        // outcome that had already arrived it would run into the 20 second limit.
        if (finished.isEmpty() && !finished.wait(20000)) {
            return {false, u"no outcome"_s};
        }
        return {finished.first().at(0).toBool(), finished.first().at(1).toString()};
    }

    // Compares both files byte for byte and then the loaded list and label, since an update could
    // leave the files alone and still have changed the state.
    void verifyOldFilesKept() const {
        QCOMPARE(readFile(file("CPMAILERS.TXT")), oldList);
        QCOMPARE(readFile(file("RMINFO.TXT")), oldCaps);
        QCOMPARE(settings.state.List1, QStringList{u"old@remailer.example"_s});
        QCOMPARE(settings.state.Label9, u"old list"_s);
    }
};

}  // namespace

class TestStatisticsUpdate : public QObject {
    Q_OBJECT
  private slots:
    void tableBecomesTheListLayout();
    void malformedTables_data();
    void malformedTables();
    void capabilityList_data();
    void capabilityList();
    void onePageHoldsBothParts();
    void oddLinesOfARealPage();
    void failuresKeepTheOldFiles_data();
    void failuresKeepTheOldFiles();
    void slowServerCancelled();
    void httpsWithItsOwnAuthority();
    void untrustedHttpsFails();
    void sourcesAndProxyAreSettings();
    void keyRingIsOneMorePart();
};

void TestStatisticsUpdate::tableBecomesTheListLayout() {
    const ConvertedFile converted = ConvertStatisticsTable(Table);
    QVERIFY2(converted.error.isEmpty(), qPrintable(converted.error));
    QCOMPARE(converted.count, 2);
    // Splitting at the line feed leaves the carriage return on each line, which is why the
    // expected lines end in one.
    const QList<QByteArray> lines = converted.content.split('\n');
    QCOMPARE(lines.at(0), QByteArray(" Last Updated - Fri 25 Dec 2026 08:00:02 GMT\r"));
    // Rows begin at index 3, after date, headings and rule. The address column is narrower than in
    // the published table, so the history moves left to column 43 and the uptime ends at column
    // 71.
    QCOMPARE(lines.at(3), QByteArray("dizum    remailer@dizum.example           ++++++++++++  "
                                     "1:10:43 100.00%\r"));
    // What the list reader makes of the rows: the address and the figures in their columns.
    QCOMPARE(RemailerEntry(QString::fromLatin1(lines.at(4).chopped(1))),
             u"remailer@frell.example"_s.leftJustified(33) + u" 0:05:49   99.5%"_s);
    // The last row ends the file: the blank line and the sentence after the table are left out.
    QVERIFY(converted.content.endsWith("99.5%\r\n"));
}

void TestStatisticsUpdate::malformedTables_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QByteArray head = "Last update: today\nremailer address history latency uptime\n----\n";
    QTest::newRow("no date") << QByteArray("remailer address latency uptime\n----\n")
                             << u"no \"Last update:\" line"_s;
    QTest::newRow("no headings") << QByteArray("Last update: today\nnothing\n")
                                 << u"no column headings"_s;
    QTest::newRow("no rows") << head << u"lists no remailers"_s;
    QTest::newRow("no up time") << head + "a a@b.example ++++ 1:00:00\n" << u"(line 4)"_s;
    const QString unreadable = u"lists no remailer that can be read (line 4)"_s;
    QTest::newRow("latency not a time") << head + "a a@b.example ++++ soon 99.0%\n" << unreadable;
    QTest::newRow("no address") << head + "a nowhere ++++ 1:00 99.0%\n" << unreadable;
    QTest::newRow("binary") << head + QByteArray("\x01\xff\x00 x", 5) << unreadable;
    QTest::newRow("every row unreadable")
        << head + "a a@b.example ++++ 1:00\nb\rc@d.example 1:00 99.0%\n"
        << u"lists no remailer that can be read (lines 4, 5)"_s;
}

void TestStatisticsUpdate::malformedTables() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const ConvertedFile converted = ConvertStatisticsTable(text);
    QVERIFY2(converted.error.contains(error), qPrintable(converted.error));
    // A rejected table gives no content at all, not even the rows converted before the bad one, so
    // half a list can't be installed.
    QVERIFY(converted.content.isEmpty());
}

void TestStatisticsUpdate::capabilityList_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");
    QTest::newRow("published page") << Published << QString() << 2;
    QTest::newRow("no remailer line") << QByteArray("hello\n") << u"no $remailer lines"_s << 0;
    QTest::newRow("unterminated") << QByteArray("$remailer{\"a\"} = \"<a@b.example> cpunk\n")
                                  << u"no $remailer line that can be read (line 1)"_s << 0;
    QTest::newRow("no address") << QByteArray("x\n$remailer{\"a\"} = \"cpunk\";\n") << u"(line 2)"_s
                                << 0;
}

void TestStatisticsUpdate::capabilityList() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(int, count);
    const ConvertedFile converted = ConvertCapabilityList(text);
    QCOMPARE(converted.count, count);
    if (error.isEmpty()) {
        QVERIFY(converted.error.isEmpty());
        const QList<QByteArray> lines = converted.content.split('\n');
        // For two remailers this gives 2 + 2 = 4 pieces, the last of them empty because the
        // content ends with a line feed.
        QCOMPARE(lines.size(), count + 2);  // heading, the lines, and the final line end
        QCOMPARE(lines.at(1), Capabilities.split('\n').at(0) + '\r');
    } else {
        QVERIFY2(converted.error.contains(error), qPrintable(converted.error));
    }
}

void TestStatisticsUpdate::onePageHoldsBothParts() {
    UpdateFixture f;
    f.server.pages.insert(u"/rlist.txt"_s, {Published});
    QVERIFY(f.server.listen());
    // Both remailers list pgp among their capabilities, so both pass this filter and appear in the
    // selector checked below.
    f.message.setChecked(u"RemailersPGP"_s, true);
    const QString url = f.server.url(u"/rlist.txt"_s);
    QSignalSpy progress(&f.update, &StatisticsUpdate::progressChanged);
    // The addresses go in the order capabilities, statistics, key ring; an empty third one means
    // that no key ring is fetched.
    const auto [updated, text] = f.run({url, url, {}});
    QVERIFY(!progress.isEmpty());
    // Received and total both end at the size of one page: the page serves two parts, but its
    // bytes count once.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(Published.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(Published.size()));
    QVERIFY2(updated, qPrintable(text));
    QCOMPARE(text, u"The remailer statistics were updated: 2 remailers, 2 capability lines."_s);
    // Two parts with the same address must lead to a single request.
    QCOMPARE(f.server.requested, QStringList{u"/rlist.txt"_s});
    QVERIFY(readFile(f.file("CPMAILERS.TXT")).startsWith(" Last Updated - Fri 25 Dec 2026"));
    QVERIFY(readFile(f.file("RMINFO.TXT")).contains("<remailer@frell.example> cpunk pgp"));
    // The stores and the selector show the new list at once.
    QCOMPARE(f.settings.state.Label9, u" Last Updated - Fri 25 Dec 2026 08:00:02 GMT"_s);
    QCOMPARE(f.settings.state.RemailerCapsCount, 2);
    QCOMPARE(f.message.selectorItems().size(), 4);  // none, chain, dizum, frell
    QVERIFY(f.message.selectorItems().at(2).startsWith(u"remailer@dizum.example "_s));
}

void TestStatisticsUpdate::oddLinesOfARealPage() {
    const ConvertedFile capabilities = ConvertCapabilityList(OddPage);
    QVERIFY2(capabilities.error.isEmpty(), qPrintable(capabilities.error));
    QCOMPARE(capabilities.content,
             QByteArray("# remailer capabilities: address, then the features it supports\r\n"
                        "$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk max pgp hash "
                        "latent cut ek\";\r\n"
                        "$remailer{\"cyber\"} = \"<alias@cyber.example> alpha pgp\";\r\n"
                        "$remailer{\"frell\"} = \"<remailer@frell.example> cpunk pgp hash "
                        "latent\";\r\n"));
    QCOMPARE(capabilities.skipped, 3);
    QCOMPARE(capabilities.skippedLines, (QList<int>{4, 5, 6}));

    const ConvertedFile table = ConvertStatisticsTable(OddPage);
    QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
    QCOMPARE(table.count, 3);
    QCOMPARE(table.skipped, 2);
    QCOMPARE(table.skippedLines, (QList<int>{14, 15}));
    const QList<QByteArray> rows = table.content.split('\n').mid(3, 3);
    QCOMPARE(rows,
             (QList<QByteArray>{
                 "dizum    remailer@dizum.example           ************  0:00:34 100.00%\r",
                 "frell    remailer@frell.example           ++  ++   +++  0:00:48  99.50%\r",
                 "newbie   new@remailer.example                           0:00:00  -0.50%\r"}));

    // Installed, the list says what was left out; no entry or capability line holds a
    // control character, so none can become a recipient.
    UpdateFixture f;
    f.server.pages.insert(u"/rlist.txt"_s, {OddPage});
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/rlist.txt"_s);
    const auto [updated, text] = f.run({url, url, {}});
    QVERIFY2(updated, qPrintable(text));
    QCOMPARE(text,
             u"The remailer statistics were updated: 3 remailers, 3 capability lines.  3 "
             "lines of the capability list could not be read and were left out (lines 4, "
             "5, 6).  2 lines of the statistics table could not be read and were left out "
             "(lines 14, 15)."_s);
    for (const QString& line : f.settings.state.List1 + f.settings.state.RemailerCaps) {
        QVERIFY2(!line.contains(u"evil"_s), qPrintable(line));
    }
    QCOMPARE(f.settings.state.List1.size(), 3);
}

void TestStatisticsUpdate::failuresKeepTheOldFiles_data() {
    QTest::addColumn<QString>("statisticsPath");
    QTest::addColumn<QString>("capabilitiesUrl");
    QTest::addColumn<QString>("message");
    QTest::newRow("one part missing")
        << u"/missing.txt"_s << QString() << u"/missing.txt: the server answered 404."_s;
    QTest::newRow("malformed table")
        << u"/broken.txt"_s << QString()
        << u"the statistics table lists no remailer that can be read (lines 4, 5)"_s;
    QTest::newRow("not a list") << u"/caps.txt"_s << QString() << u"no \"Last update:\""_s;
    QTest::newRow("no address") << u"/stats.txt"_s << u" "_s
                                << u"No address is set for the capability list."_s;
    QTest::newRow("not http") << u"/stats.txt"_s << u"ftp://127.0.0.1/caps.txt"_s
                              << u"is not an http or https address: ftp://"_s;
    QTest::newRow("refused") << u"/stats.txt"_s << u"http://127.0.0.1:1/caps.txt"_s
                             << u"Couldn't fetch http://127.0.0.1:1/caps.txt: "_s;
}

void TestStatisticsUpdate::failuresKeepTheOldFiles() {
    QFETCH(QString, statisticsPath);
    QFETCH(QString, capabilitiesUrl);
    QFETCH(QString, message);
    UpdateFixture f;
    f.server.pages.insert(u"/caps.txt"_s, {Capabilities});
    f.server.pages.insert(u"/stats.txt"_s, {Table});
    QByteArray broken = Table;
    f.server.pages.insert(u"/broken.txt"_s,
                          {broken.replace("100.00%", "sometimes").replace("99.5%", "often")});
    QVERIFY(f.server.listen());
    const auto [updated, text] =
        f.run({capabilitiesUrl.isNull() ? f.server.url(u"/caps.txt"_s) : capabilitiesUrl,
               f.server.url(statisticsPath),
               {}});
    QVERIFY(!updated);
    QVERIFY2(text.contains(message), qPrintable(text));
    QVERIFY2(text.endsWith(u"  The remailer files were not changed."_s), qPrintable(text));
    f.verifyOldFilesKept();
}

void TestStatisticsUpdate::slowServerCancelled() {
    UpdateFixture f;
    f.server.pages.insert(u"/caps.txt"_s, {Capabilities});
    // The true flag makes the server begin this answer without finishing it, so the update stays
    // running until it is cancelled.
    f.server.pages.insert(u"/slow.txt"_s, {Table, 200, true});
    QVERIFY(f.server.listen());
    QSignalSpy progress(&f.update, &StatisticsUpdate::progressChanged);
    // run() would wait for an outcome that doesn't come by itself, so this test sets its spies and
    // starts the update directly.
    QSignalSpy finished(&f.update, &StatisticsUpdate::finished);
    f.update.start({f.server.url(u"/caps.txt"_s), f.server.url(u"/slow.txt"_s), {}},
                   QNetworkProxy(QNetworkProxy::NoProxy));
    QVERIFY(f.update.isRunning());
    // The quick part has come, the slow one has begun and stays unfinished.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requested.contains(u"/slow.txt"_s) && !progress.isEmpty() &&
                                 progress.last().at(0).toLongLong() == Capabilities.size(),
                             10000);
    // Gives a premature outcome time to show itself: one finished part of two must not end the
    // update.
    QTest::qWait(300);
    QVERIFY(finished.isEmpty());
    f.update.cancel();
    // No event loop runs between cancel() and this line, so the outcome has to be reported within
    // the call, and just once.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(),
             u"The update was cancelled.  The remailer files were not changed."_s);
    QVERIFY(!f.update.isRunning());
    f.verifyOldFilesKept();
}

void TestStatisticsUpdate::httpsWithItsOwnAuthority() {
    QTemporaryDir certificates;
    TestCertificates made;
    const QString problem = made.make(certificates.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The client trusts the throwaway authority as it trusts the system's.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(made.authority);
    // The default configuration holds for the whole process, so it is put back as soon as the run
    // is over. Otherwise the test that expects an unknown authority to be refused could find this
    // one still accepted.
    QSslConfiguration::setDefaultConfiguration(trusting);

    UpdateFixture f;
    f.server.pages.insert(u"/rlist.txt"_s, {Published});
    QVERIFY(f.server.listen(made.serverConfiguration()));
    const QString url = f.server.url(u"/rlist.txt"_s);
    QVERIFY(url.startsWith(u"https://"_s));
    const auto [updated, text] = f.run({url, url, {}});
    QSslConfiguration::setDefaultConfiguration(before);
    QVERIFY2(updated, qPrintable(text));
    QCOMPARE(f.settings.state.List1.size(), 2);
}

void TestStatisticsUpdate::untrustedHttpsFails() {
    QTemporaryDir certificates;
    TestCertificates made;
    const QString problem = made.make(certificates.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The same page and kind of certificate as in the test before, but the authority is not added
    // to the default configuration, so the fetch itself must fail.
    UpdateFixture f;
    f.server.pages.insert(u"/rlist.txt"_s, {Published});
    QVERIFY(f.server.listen(made.serverConfiguration()));
    const QString url = f.server.url(u"/rlist.txt"_s);
    const auto [updated, text] = f.run({url, url, {}});
    QVERIFY(!updated);
    QVERIFY2(text.startsWith(u"Couldn't fetch "_s), qPrintable(text));
    f.verifyOldFilesKept();
}

void TestStatisticsUpdate::sourcesAndProxyAreSettings() {
    SettingsFixture f;
    // With no proxy host set, requests go out directly.
    QCOMPARE(ConfiguredProxy(f.settings).type(), QNetworkProxy::NoProxy);
    // The blanks around two of the addresses must be gone when they are read back, while the
    // middle one comes back as written.
    WriteStatisticsSources(f.settings, {u" https://a.example/caps "_s, u"https://b.example/t"_s,
                                        u"https://c.example/pubring.asc "_s});
    f.settings.WriteSetting(u"Options"_s, u"ProxyHost"_s, u"127.0.0.1"_s);
    f.settings.WriteSetting(u"Options"_s, u"ProxyPort"_s, u"9050"_s);
    const StatisticsSources read = ReadStatisticsSources(f.settings);
    QCOMPARE(read.capabilitiesUrl, u"https://a.example/caps"_s);
    QCOMPARE(read.statisticsUrl, u"https://b.example/t"_s);
    QCOMPARE(read.keyRingUrl, u"https://c.example/pubring.asc"_s);
    const QNetworkProxy proxy = ConfiguredProxy(f.settings);
    QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy.hostName(), u"127.0.0.1"_s);
    QCOMPARE(proxy.port(), quint16(9050));
    // With this capability host names are passed to the proxy to be looked up, so they aren't
    // resolved on this machine.
    QVERIFY(proxy.capabilities() & QNetworkProxy::HostNameLookupCapability);
}

void TestStatisticsUpdate::keyRingIsOneMorePart() {
    const QByteArray ring =
        "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQ==\n"
        "-----END PGP PUBLIC KEY BLOCK-----\n";
    UpdateFixture f;
    f.server.pages.insert(u"/rlist.txt"_s, {Published});
    f.server.pages.insert(u"/pubring.asc"_s, {ring});
    f.server.pages.insert(u"/notkeys.html"_s, {"<html>Moved</html>"});
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/rlist.txt"_s);

    // A page that is no key ring fails the whole update.
    auto [updated, text] = f.run({url, url, f.server.url(u"/notkeys.html"_s)});
    QVERIFY(!updated);
    QVERIFY2(text.contains(u"holds no armoured PGP public key block"_s), qPrintable(text));
    QVERIFY(f.update.fetchedKeyRing().isEmpty());
    f.verifyOldFilesKept();

    // The key ring alone leaves the remailer files as they are.
    std::tie(updated, text) = f.run({{}, {}, f.server.url(u"/pubring.asc"_s)});
    QVERIFY2(updated, qPrintable(text));
    QCOMPARE(text, u"The remailer key ring was fetched."_s);
    QCOMPARE(f.update.fetchedKeyRing(), ring);
    // This has to come before the next run, which does replace the old files.
    f.verifyOldFilesKept();

    // The earlier runs have left their requests in the list, so it is emptied to count those of
    // the last run alone.
    f.server.requested.clear();
    std::tie(updated, text) = f.run({url, url, f.server.url(u"/pubring.asc"_s)});
    QVERIFY2(updated, qPrintable(text));
    QCOMPARE(f.update.fetchedKeyRing(), ring);
    QCOMPARE(f.settings.state.List1.size(), 2);
    QCOMPARE(f.server.requested.size(), 2);  // the shared page once
}

QTEST_GUILESS_MAIN(TestStatisticsUpdate)
#include "test_statistics_update.moc"
