// The chain preview over messages wrapped by the chain builder with real GnuPG layers: each
// remailer's layer, opened with that remailer's own secret key, is what the preview says the
// hop reads; and the expected delay from the statistics of the hops.

#include "core/pgp/MessageEncryptor.h"
#include "core/remailers/ChainBuilder.h"
#include "core/remailers/ChainPreview.h"
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The preview must name this address as the place the last hop forwards to, whatever the type or
// length of the chain.
const QString Recipient = u"reader@final.example"_s;
// The body has an empty line of its own, so a reader that went on cutting at empty lines after the
// last block would lose the first sentence and fail the comparison with passedOn.
const QString Body = u"Meet me at the north gate."_s + CRLF + CRLF + u"Bring the map."_s + CRLF;
// The order matters: tests use the position in this list as the hop number, and initTestCase makes
// one key for each address.
const QStringList Hops{u"hop1@remail.example"_s, u"hop2@remail.example"_s,
                       u"hop3@remail.example"_s};
// Latency and up time of each hop as the statistics give them; hop 3 has none.
const std::map<QString, QString> Figures{{Hops.at(0), u" 0:10:00  99.90%"_s},
                                         {Hops.at(1), u" 1:05:30  99.12%"_s}};

// Builds a statistics line: the address padded to 33 columns, then its figures. An address missing
// from Figures gives the padded address alone, which is how hop 3 comes to have an unknown
// latency.
QString entry(const QString& address) {
    const auto figures = Figures.find(address);
    return address.leftJustified(33) + (figures == Figures.end() ? QString() : figures->second);
}

struct GpgResult {
    // Stays at -1 when gpg cannot be started, so a caller that tests for 0 sees a failure without
    // a separate flag.
    int exitCode = -1;
    QByteArray output;
};

// Runs gpg once with the input on its standard input and returns what it wrote to standard output.
// The environment of the home given decides which keyring is used, so the same call can act as the
// sender or as one of the remailers.
GpgResult gpg(const GnupgHome& home, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.start(u"gpg"_s, QStringList{u"--batch"_s, u"--quiet"_s} + arguments);
    GpgResult result;
    if (!process.waitForStarted()) {
        return result;
    }
    process.write(input);
    // gpg reads its input up to the end of file. With the channel left open it would go on waiting
    // for more until the time limit below.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // After a crash the exit code has no meaning, so it is reported as -1 like a failed start.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

// Encrypts the whole body to the address's key with gpg as the PGP driver has PGP's -eat do:
// the body and a line break, armoured, in text mode.
class GnupgEncryptor : public MessageEncryptor {
  public:
    // Keeps references to both arguments, so the home and the message have to outlive the
    // encryptor.
    GnupgEncryptor(const GnupgHome& home, PlainMessage& message)
        : m_home(home), m_message(message) {}

    // Replaces the message body with its own armoured encryption, so calling it again for another
    // address puts a further layer around the previous one. The second parameter is ignored. When
    // gpg fails the body is left as it was and false is returned.
    bool EncryptMessage(const QString& userIds, const QString&) override {
        // The imported keys carry no trust in the sender's keyring, and in batch mode gpg cannot
        // ask whether to use them, hence --always-trust. The user ids go in as a single
        // --recipient argument, so they have to name one key.
        const GpgResult result = gpg(m_home,
                                     {u"--armor"_s, u"--textmode"_s, u"--always-trust"_s,
                                      u"--encrypt"_s, u"--recipient"_s, userIds},
                                     PgpInputText(m_message.bodyText()).toUtf8());
        if (result.exitCode != 0) {
            return false;
        }
        QString armoured = QString::fromUtf8(result.output);
        // Line ends are first brought down to a bare LF and then raised to CRLF. Replacing LF
        // directly would turn an existing CRLF into CR CR LF where gpg already writes CRLF.
        armoured.replace(u"\r\n"_s, u"\n"_s).replace(u"\n"_s, CRLF);
        m_message.setBodyText(armoured);
        return true;
    }

  private:
    const GnupgHome& m_home;
    PlainMessage& m_message;
};

// Lets decrypted text be compared by its content: gpg writes text-mode output with the line ends
// of the platform, while the preview may hold CRLF. The parameter is a copy, so the caller's
// string is not changed.
QString withoutCarriageReturns(QString text) {
    return text.remove(u'\r');
}

}  // namespace

// Each test takes a message through build(), passes the builder's lastRoute() to PreviewRoute and
// checks the hops, the printed lines or both. The keyrings are made once and shared by the tests;
// state, message and dialogs are new for each build.
class TestChainPreview : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void eachTypeAndRoute_data();
    void eachTypeAndRoute();
    void encryptedLayersAreWhatEachHopDecrypts();
    void randomHopsAreTheChosenRemailers();
    void delayFromTheStatistics_data();
    void delayFromTheStatistics();
    void changedMessageIsReadAsItIsNow();
    void malformedBodiesEndTheRoute_data();
    void malformedBodiesEndTheRoute();

  private:
    // Everything one build needs, kept together because the parts refer to each other: dialogs
    // takes state, and encryptor and builder take members declared above them. Members are
    // destroyed in reverse order, so builder goes before what it uses; keep that order when adding
    // one. It is handed out by unique_ptr so that the references stay valid when ownership moves.
    struct Build {
        AppState state;
        PlainMessage message;
        ScriptedPrompts prompts;
        ScriptedEngineDialogs dialogs{state};
        std::unique_ptr<GnupgEncryptor> encryptor;
        std::unique_ptr<ChainBuilder> builder;
    };
    // A message to the recipient wrapped for the selector ("chain" takes the hops given) with
    // the Remailers-menu items checked.
    std::unique_ptr<Build> build(int type, const QString& selector, const QStringList& checked,
                                 const QStringList& chain = {}, const QString& latent = {});
    // What the remailer at address reads once it has removed its layer with its own key.
    QString decryptedBy(const QString& address, const QString& received);

    // The keyring messages are encrypted with. It receives the remailers' public keys only, so
    // decryption has to go through the homes in m_remailers.
    GnupgHome m_sender;
    // One home for each address, each with the secret key of that remailer alone. This separation
    // is what lets a test show that another hop cannot open a layer.
    std::map<QString, std::unique_ptr<GnupgHome>> m_remailers;
};

// Qt Test runs this once before the test functions and does not run them if it fails. For each hop
// it makes a key in a home of its own, exports the public part and imports that into the sender's
// keyring.
void TestChainPreview::initTestCase() {
    QVERIFY(m_sender.isValid());
    for (const QString& address : Hops) {
        auto home = std::make_unique<GnupgHome>();
        QVERIFY(home->isValid());
        // The address stands in angle brackets as in a mail user id, so both the export below and
        // the later --recipient can find the key by the bare address.
        QVERIFY(!home->makeKey(u"Remailer <"_s + address + u'>', u"future-default"_s).isEmpty());
        QByteArray key;
        QCOMPARE(home->gpg({u"--armor"_s, u"--export"_s, address}, &key), 0);
        QCOMPARE(gpg(m_sender, {u"--import"_s}, key).exitCode, 0);
        // The map takes over the home, and the local pointer is null from here on, so the export
        // has to come first.
        m_remailers.emplace(address, std::move(home));
    }
}

// Sets up the state and the menu items, queues the answers to the dialogs and then runs the
// builder. The answers have to be in place before BuildRemailerChain, which asks for them while it
// runs. Returns null when the builder refuses, so each test checks the pointer before using it.
std::unique_ptr<TestChainPreview::Build> TestChainPreview::build(int type, const QString& selector,
                                                                 const QStringList& checked,
                                                                 const QStringList& chain,
                                                                 const QString& latent) {
    auto run = std::make_unique<Build>();
    run->state.RemailerType = type;
    // The three type items are set from the one type argument, so that exactly one is checked and
    // it agrees with RemailerType.
    run->message.setChecked(u"RemailersCP"_s, type == CypherpunkType);
    run->message.setChecked(u"RemailersAnonSend"_s, type == AnonSendType);
    run->message.setChecked(u"RemailersXAnon"_s, type == XAnonType);
    for (const QString& item : checked) {
        run->message.setChecked(item, true);
    }
    for (const QString& address : Hops) {
        run->state.List1.append(entry(address));
        // Each hop offers the same abilities, so what differs between rows comes from the type and
        // the checked items, not from what a remailer supports.
        run->state.RemailerCaps.append(u"<"_s + address +
                                       u"> cpunk eric penet pgp cut latent hash"_s);
    }
    // The count is held apart from the list and has to be brought into line with it by hand.
    run->state.RemailerCapsCount = int(run->state.RemailerCaps.size());
    // Random hops are drawn from what the selector offers.
    FilterRemailerList(run->message, run->state);
    run->message.setSelectorText(selector);
    run->message.setToText(Recipient);
    run->message.setBodyText(Body);
    // The latent time, cutmarks and subject are answered in every run, but rows without the
    // matching menu item checked expect no such line. An empty latent argument stands for +1:30.
    run->dialogs.answerAdvancedOptions(latent.isEmpty() ? u"+1:30"_s : latent, u"--cut--"_s,
                                       u"nothing to see"_s);
    // Only a chain needs an answer from the chain editor. Named hops are given as full statistics
    // lines, while "random" is passed as it is, to be replaced during the build.
    if (selector == u"chain"_s) {
        QStringList entries;
        for (const QString& hop : chain) {
            entries.append(hop == u"random"_s ? hop : entry(hop));
        }
        run->dialogs.answerChainEditor(entries);
    }
    // Queued for every type; it serves as the password in the X-Anon row. eachTypeAndRoute checks
    // that this word appears nowhere in the printed preview.
    run->prompts.inputAnswers.enqueue(u"sesame"_s);
    run->encryptor = std::make_unique<GnupgEncryptor>(m_sender, run->message);
    run->builder = std::make_unique<ChainBuilder>(run->state, run->message, run->dialogs,
                                                  run->prompts, *run->encryptor);
    if (!run->builder->BuildRemailerChain()) {
        return nullptr;
    }
    return run;
}

// Cuts the armoured part out of the received text, leaving out the "::" block in front of it, and
// decrypts it with the home of that address. Failures come back as text in parentheses instead of
// stopping the test, so a test can also expect one.
QString TestChainPreview::decryptedBy(const QString& address, const QString& received) {
    // A dot has to match line ends here because the armour spans many lines. A layer further in is
    // itself encrypted, so only the outermost markers are visible.
    static const QRegularExpression armour(
        u"-----BEGIN PGP MESSAGE-----.*-----END PGP MESSAGE-----"_s,
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = armour.match(received);
    if (!match.hasMatch() || !m_remailers.count(address)) {
        return u"(no layer for "_s + address + u')';
    }
    const GpgResult result =
        gpg(*m_remailers.at(address), {u"--decrypt"_s}, match.captured(0).toUtf8());
    return result.exitCode == 0 ? QString::fromUtf8(result.output)
                                : u"(not decrypted by "_s + address + u')';
}

void TestChainPreview::eachTypeAndRoute_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("chain");
    // For each hop: its address, then the lines it obeys, joined by " | ".
    QTest::addColumn<QStringList>("hops");
    QTest::addColumn<QList<bool>>("encrypted");

    const QString hop1 = entry(Hops.at(0));
    // With one unencrypted remailer all the extras end up in the same hop's instructions: first
    // the "::" lines, then "##" with the subject.
    QTest::newRow("cypherpunk, one remailer, latent, cutmarks, subject")
        << CypherpunkType << hop1
        << QStringList{u"RemailersLatent"_s, u"RemailersCut"_s, u"RemailersHash"_s} << QStringList()
        << QStringList{Hops.at(0) +
                       u": Request-Remailing-To: reader@final.example | "
                       u"Latent-Time: +1:30 | Cutmarks: --cut-- | ## | "
                       u"Subject: nothing to see"_s}
        << QList<bool>{false};
    QTest::newRow("cypherpunk, one remailer, encrypted")
        << CypherpunkType << hop1 << QStringList{u"RemailersPGP"_s, u"RemailersLatent"_s}
        << QStringList()
        << QStringList{Hops.at(0) +
                       u": Encrypted: PGP | Request-Remailing-To: "
                       u"reader@final.example | Latent-Time: +1:30"_s}
        << QList<bool>{true};
    QTest::newRow("anon-send, one remailer")
        << AnonSendType << hop1 << QStringList() << QStringList()
        << QStringList{Hops.at(0) + u": Anon-Send-To: reader@final.example"_s}
        << QList<bool>{false};
    QTest::newRow("x-anon, one remailer, password hidden")
        << XAnonType << hop1 << QStringList() << QStringList()
        << QStringList{Hops.at(0) +
                       u": X-Anon-To: reader@final.example | "
                       u"X-Anon-Password: (not shown)"_s}
        << QList<bool>{false};
    // Without encryption only the first hop is given the latent time, although the same menu item
    // is checked as in the encrypted chain below, where all three hops get it.
    QTest::newRow("plain chain of two, latent for the first only")
        << CypherpunkType << u"chain"_s << QStringList{u"RemailersLatent"_s}
        << QStringList{Hops.at(0), Hops.at(1)}
        << QStringList{Hops.at(0) +
                           u": Request-Remailing-To: hop2@remail.example | "
                           u"Latent-Time: +1:30"_s,
                       Hops.at(1) + u": Request-Remailing-To: reader@final.example"_s}
        << QList<bool>{false, false};
    // The extras are spread over the chain: the cutmarks go to the first hop, the subject after
    // "##" to the last one, and the latent time to each of the three.
    QTest::newRow("encrypted chain of three, cutmarks and subject")
        << CypherpunkType << u"chain"_s
        << QStringList{u"RemailersPGP"_s, u"RemailersLatent"_s, u"RemailersCut"_s,
                       u"RemailersHash"_s}
        << Hops
        << QStringList{Hops.at(0) +
                           u": Encrypted: PGP | Cutmarks: --cut-- | Request-Remailing-To: "
                           u"hop2@remail.example | Latent-Time: +1:30"_s,
                       Hops.at(1) +
                           u": Encrypted: PGP | Request-Remailing-To: hop3@remail.example | "
                           u"Latent-Time: +1:30"_s,
                       Hops.at(2) +
                           u": Encrypted: PGP | Request-Remailing-To: reader@final.example | "
                           u"Latent-Time: +1:30 | ## | Subject: nothing to see"_s}
        << QList<bool>{true, true, true};
}

void TestChainPreview::eachTypeAndRoute() {
    QFETCH(int, type);
    QFETCH(QString, selector);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, chain);
    QFETCH(QStringList, hops);
    QFETCH(QList<bool>, encrypted);
    // The latent argument is left out, so the rows can rely on +1:30.
    const std::unique_ptr<Build> run = build(type, selector, checked, chain);
    QVERIFY(run);
    const ChainPreview preview = PreviewRoute(run->builder->lastRoute());
    // The route is previewed with no other body given, so it has to count as unchanged.
    // changedMessageIsReadAsItIsNow covers the opposite case.
    QVERIFY(preview.asBuilt);
    QStringList seen;
    QList<bool> layers;
    for (const HopPreview& hop : preview.hops) {
        seen.append(hop.address + u": "_s + hop.obeys.join(u" | "_s));
        layers.append(hop.encrypted);
    }
    QCOMPARE(seen, hops);
    QCOMPARE(layers, encrypted);

    // Each hop forwards to the next, the last to the recipient, with the original body.
    for (qsizetype i = 0; i + 1 < preview.hops.size(); ++i) {
        QCOMPARE(preview.hops.at(i).forwardsTo, preview.hops.at(i + 1).address);
        QCOMPARE(preview.hops.at(i).passesOnEncrypted, encrypted.at(i + 1));
    }
    // Taking the last hop is sound here because the comparison above has already ended the test if
    // the list differs from the expected one, which is never empty.
    const HopPreview& last = preview.hops.constLast();
    QCOMPARE(last.forwardsTo, Recipient);
    // The X-Anon block ends with its own empty line before the one every block ends with; PGP
    // is given the text of a layer with a line break after it.
    QCOMPARE(last.passedOn, (type == XAnonType ? CRLF : QString()) + Body +
                                (encrypted.constLast() ? CRLF : QString()));
    QVERIFY(!last.passesOnEncrypted);

    const QString text = PreviewLines(preview).join(u'\n');
    QVERIFY2(!text.contains(u"sesame"_s), qPrintable(text));
    // The size is counted in UTF-8 bytes of what is passed on. Body has 46 (26 + 4 + 14 + 2),
    // which a plain last hop reports; the additional CRLF of an X-Anon or encrypted last hop makes
    // it 48.
    QVERIFY2(text.contains(u"forwards %1 bytes (not encrypted) to reader@final.example, the "
                           u"recipient"_s.arg(last.passedOn.toUtf8().size())),
             qPrintable(text));
}

// The preview's notion of each layer against gpg with the hop's own key, and no other hop's.
void TestChainPreview::encryptedLayersAreWhatEachHopDecrypts() {
    const std::unique_ptr<Build> run =
        build(CypherpunkType, u"chain"_s, {u"RemailersPGP"_s, u"RemailersLatent"_s}, Hops);
    QVERIFY(run);
    const ChainPreview preview = PreviewRoute(run->builder->lastRoute());
    QCOMPARE(preview.hops.size(), Hops.size());
    for (qsizetype i = 0; i < preview.hops.size(); ++i) {
        const HopPreview& hop = preview.hops.at(i);
        QCOMPARE(hop.address, Hops.at(i));
        // Both flags matter: a hop can be marked encrypted and still be unreadable, and then there
        // would be no opened text to compare with gpg's.
        QVERIFY(hop.encrypted && !hop.unreadable);
        QCOMPARE(withoutCarriageReturns(decryptedBy(hop.address, hop.received)),
                 withoutCarriageReturns(hop.opened));
        // Steps to the next hop and wraps round at the end: the layer of hop 1 is tried with the
        // key of hop 2, and that of hop 3 with the key of hop 1.
        const QString& other = Hops.at((i + 1) % Hops.size());
        QCOMPARE(decryptedBy(other, hop.received), u"(not decrypted by "_s + other + u')');
    }
    // Hop 1 receives the body the builder left in the message.
    QCOMPARE(preview.hops.first().received, run->message.bodyText());
}

void TestChainPreview::randomHopsAreTheChosenRemailers() {
    const std::unique_ptr<Build> run = build(CypherpunkType, u"chain"_s, {u"RemailersPGP"_s},
                                             {u"random"_s, Hops.at(1), u"random"_s});
    QVERIFY(run);
    const ChainPreview preview = PreviewRoute(run->builder->lastRoute());
    QCOMPARE(preview.hops.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The random draw makes the addresses unknown beforehand, so they are read back from the
        // chain in the state. chainEntry counts from 1, the preview's list from 0. The address is
        // the first word of the entry because entry() pads with spaces.
        QCOMPARE(preview.hops.at(i).address, run->state.chainEntry(i + 1).split(u' ').first());
        QCOMPARE(preview.hops.at(i).entry, run->state.chainEntry(i + 1));
    }
    // The hop the user named has to stay in its place between the two drawn ones.
    QCOMPARE(preview.hops.at(1).address, Hops.at(1));
    QCOMPARE(preview.hops.constLast().forwardsTo, Recipient);
}

// In the first row the latencies add up to 0:10:00 + 1:05:30 = 1:15:30 and the latent times to 2 x
// 1:30:00 = 3:00:00, which gives 4:15:30.
void TestChainPreview::delayFromTheStatistics_data() {
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("latent");
    QTest::addColumn<QStringList>("expected");
    // Latencies 0:10:00 and 1:05:30; hop 3 has no statistics. An encrypted chain gives every
    // hop the latent time.
    QTest::newRow("two hops with statistics")
        << QStringList{Hops.at(0), Hops.at(1)} << u"+1:30"_s
        << QStringList{
               u"Expected total delay: 4:15:30 (latencies 1:15:30, latent times "
               u"3:00:00)."_s};
    // The "r" marks a random wait, so its full length counts as the upper limit: 2 x 0:45:00 =
    // 1:30:00, added to 1:15:30 gives 2:45:30.
    QTest::newRow("random latent time is the longest wait")
        << QStringList{Hops.at(1), Hops.at(0)} << u"+0:45r"_s
        << QStringList{
               u"Expected total delay: 2:45:30 (latencies 1:15:30, latent times up "
               u"to 1:30:00)."_s};
    // How long a hop waits for a time of day depends on when the message arrives, so the sum holds
    // the latency alone and the hop is named after it.
    QTest::newRow("a clock time is named, not added")
        << QStringList{Hops.at(0)} << u"23:15"_s
        << QStringList{
               u"Expected total delay: 0:10:00 (latencies 0:10:00, latent times "
               u"0:00:00); hop 1 waits until 23:15."_s};
    // The sum covers what is known, 0:10:00 + 2 x 1:00:00 = 2:10:00, and is therefore worded as
    // "at least". A further line names the hop without figures.
    QTest::newRow("unknown latency is unknown")
        << QStringList{Hops.at(0), Hops.at(2)} << u"+1:00"_s
        << QStringList{
               u"Expected total delay: at least 2:10:00 (latencies 0:10:00, latent "
               u"times 2:00:00)."_s,
               u"Hop 2 (hop3@remail.example) has no statistics: its latency is "
               u"unknown."_s};
}

void TestChainPreview::delayFromTheStatistics() {
    QFETCH(QStringList, chain);
    QFETCH(QString, latent);
    QFETCH(QStringList, expected);
    const std::unique_ptr<Build> run =
        build(CypherpunkType, u"chain"_s, {u"RemailersPGP"_s, u"RemailersLatent"_s}, chain, latent);
    QVERIFY(run);
    const ChainPreview preview = PreviewRoute(run->builder->lastRoute());
    QCOMPARE(preview.hops.size(), chain.size());
    const QStringList lines = PreviewLines(preview);
    // The expected lines are compared with the end of the preview, one or two of them depending on
    // the row, so the delay has to be the last thing printed.
    QCOMPARE(lines.mid(lines.size() - expected.size()), expected);
    const ExpectedDelay delay = ExpectedDelayOf(preview);
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const bool known = Figures.count(chain.at(i)) != 0;
        QCOMPARE(preview.hops.at(i).figures.has_value(), known);
        // Hops are numbered from 1 in this list, as in the printed lines, hence i + 1.
        QCOMPARE(delay.hopsWithoutStatistics.contains(int(i + 1)), !known);
        const QString heading =
            u"Hop %1 of %2: %3 (latency "_s.arg(i + 1).arg(chain.size()).arg(chain.at(i));
        const QString statistics = known ? heading : heading + u"unknown, no statistics)"_s;
        QVERIFY2(lines.filter(statistics).size() == 1, qPrintable(lines.join(u'\n')));
    }
}

// Edited after the build, the message is read as it is: what would go out now.
void TestChainPreview::changedMessageIsReadAsItIsNow() {
    // The chain is left unencrypted so that the body can be edited and still be read at every hop.
    const std::unique_ptr<Build> run =
        build(CypherpunkType, u"chain"_s, {}, {Hops.at(0), Hops.at(1)});
    QVERIFY(run);
    // This refers to the route inside the builder, so run has to stay alive while it is used.
    const BuiltRoute& route = run->builder->lastRoute();
    // In a plain chain the blocks stand in front of the message and each hop removes its own, so
    // text added at the end travels through all hops to the recipient.
    const QString edited = route.body + u"P.S. Burn this."_s + CRLF;
    const ChainPreview preview = PreviewRoute(route, route.firstHop, edited);
    QVERIFY(!preview.asBuilt);
    QCOMPARE(preview.hops.constLast().passedOn, Body + u"P.S. Burn this."_s + CRLF);
    QVERIFY(PreviewLines(preview).first().startsWith(u"The message was changed"_s));

    // A layer this build did not encrypt cannot be read, and the route stops there.
    const QString foreign = u"::"_s + CRLF + u"Encrypted: PGP"_s + CRLF + CRLF +
                            u"-----BEGIN PGP MESSAGE-----"_s + CRLF + u"x"_s + CRLF +
                            u"-----END PGP MESSAGE-----"_s + CRLF;
    const ChainPreview unreadable = PreviewRoute(route, route.firstHop, foreign);
    // The hop that cannot be read is still listed, and nothing follows it although the chain has
    // two hops.
    QCOMPARE(unreadable.hops.size(), 1);
    QVERIFY(unreadable.hops.first().unreadable);
}

void TestChainPreview::malformedBodiesEndTheRoute_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("hops");
    QTest::addColumn<QString>("ending");  // what the preview says of the last hop it reads
    const QString noAddress = u"names no address to pass"_s;
    // Even an empty body gives one hop, since the first remailer receives the message whatever it
    // contains.
    QTest::newRow("empty") << QString() << 1 << noAddress;
    QTest::newRow("colons only") << u"::"_s << 1 << noAddress;
    QTest::newRow("encrypted without a layer")
        << u"::\r\nEncrypted: PGP"_s << 1 << u"its layer is not one this build encrypted"_s;
    QTest::newRow("empty address")
        << u":: \r\nRequest-Remailing-To: \r\n\r\nhi"_s << 1 << noAddress;
    QTest::newRow("bare line ends") << u"\r\r\n\r"_s << 1 << noAddress;
    // Hop 1 sends an empty message on, which tells hop 2 nothing.
    QTest::newRow("last line without line end")
        << u":: \nRequest-Remailing-To: a@b.example"_s << 2 << noAddress;
    QTest::newRow("more blocks than hops")
        << u":: \r\nRequest-Remailing-To: x@y.example\r\n\r\n:: \r\nRequest-Remailing-To: "
           u"z@y.example\r\n\r\n:: \r\nRequest-Remailing-To: w@y.example\r\n\r\n"_s
        << 2 << u"forwards 42 bytes (not encrypted) to z@y.example, the recipient"_s;
}

// Whatever the user made of the body, the preview reads no more hops than were built, stops
// where a hop is told nothing or cannot be read, and still gives its summary.
void TestChainPreview::malformedBodiesEndTheRoute() {
    QFETCH(QString, body);
    QFETCH(int, hops);
    QFETCH(QString, ending);
    const std::unique_ptr<Build> run =
        build(CypherpunkType, u"chain"_s, {}, {Hops.at(0), Hops.at(1)});
    QVERIFY(run);
    // The route comes from a sound build of two hops, and only the body is replaced. That is why
    // no row can expect more than two.
    const ChainPreview preview = PreviewRoute(run->builder->lastRoute(), Hops.at(0), body);
    QCOMPARE(preview.hops.size(), hops);
    const QStringList lines = PreviewLines(preview);
    // indexOf with an expression needs the whole line to match, so the pattern ends in ".*" to
    // take in the figures. It gives -1 when there is no such line.
    const qsizetype summary = lines.indexOf(QRegularExpression(u"Expected total delay: .*"_s));
    // The test for an index above 1 comes first because the two lines before the summary are read
    // next. The expected layout is the words on the last hop, an empty line, then the summary.
    QVERIFY2(
        summary > 1 && lines.at(summary - 1).isEmpty() && lines.at(summary - 2).contains(ending),
        qPrintable(lines.join(u'\n')));
}

// No window is needed, so the test runs on a QCoreApplication, which is enough for QProcess.
QTEST_GUILESS_MAIN(TestChainPreview)
#include "test_chain_preview.moc"
