/*
 * Checks how a message reaches the desktop's mail program without typed keys, and which mailer
 * record is proposed. Field values go either straight into the string builders, whose result is
 * split or decoded again, or through DesktopFixture, which lays them out as a message and runs
 * TransferToMailer. The fixture's doubles then show what was started, what was prompted and
 * whether a window was touched. Failures, handlers and sessions are set on the fixture before the
 * hand-over.
 */
#include "core/mail/DesktopMail.h"
#include "core/mail/HeaderLabels.h"
#include "core/mail/MailHandOver.h"
#include "core/mail/MailerList.h"
#include "core/mail/TransferOptions.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RecordingDesktopLauncher.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"

#include <QFile>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The fields a mailto URI carries, read back as a composer reads them.
DesktopMailFields readBack(const QString& uri) {
    const QUrl url(uri);
    // The query is taken still encoded, so that only real separators split it, and each value is
    // decoded after the split. An ampersand in a subject is %26 here; decoded too early it would
    // cut the subject short.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const auto field = [&](const QString& name) {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    };
    return {field(u"to"_s), field(u"cc"_s), field(u"bcc"_s), field(u"subject"_s), field(u"body"_s)};
}

// A message laid out with the desktop record's rows, handed over to a recording desktop.
struct DesktopFixture {
    AppState state;
    PlainMessage message;
    MemoryClipboard clipboard;
    ScriptedWindowSystem windows;
    ScriptedPrompts prompts;
    RecordingDesktopLauncher desktop;
    // Stands last because members are built in declaration order and this one is given the others.
    // It sees later changes to them, so tests may alter state or desktop after construction.
    MailHandOver handOver{{state, message, clipboard, windows, prompts, desktop}};

    explicit DesktopFixture(const DesktopMailFields& fields) {
        // Row order differs from field order: subject is row 2 but the fourth field. Rows count
        // from 1, so row 3 takes index 2 of both lists, CC: and fields.cc.
        const QStringList rows{u"To:"_s, u"Subject:"_s, u"CC:"_s, u"BCC:"_s};
        const QStringList texts{fields.to, fields.subject, fields.cc, fields.bcc};
        for (int row = 1; row <= 4; ++row) {
            state.mailHeader(row) = rows.at(row - 1);
            message.setHeaderText(row, texts.at(row - 1));
        }
        ApplyHeaderLabels(message, state);
        message.setBodyText(fields.body);
        // This title is what selects the desktop route. A test that overwrites it, as the
        // keystroke one does with Write:, gets no launch.
        state.MailerWindowTitle = DesktopMailerTitle;
    }
};

// Holds characters that are hard to carry in a URI, among them the plus, slash and equals sign of
// armored text. All five fields are filled, which the separator count in
// uriEncodesWhatWouldEndAField relies on.
const DesktopMailFields Usual{u"\"Smith, John\" <john@example.org>, O'Brien <ob@example.org>"_s,
                              u"carol@example.org"_s, u"dave@example.org"_s,
                              u"Grüße & \"Pläne\", 100% sure?"_s,
                              u"Hello,\r\n\r\n-----BEGIN PGP MESSAGE-----\r\nhQEM+/x=\r\n"_s
                              u"-----END PGP MESSAGE-----\r\n"_s};

// The fields with a body (a non-ASCII line, then x) that makes their URI exactly bytes long.
DesktopMailFields withUriOf(DesktopMailFields fields, qsizetype bytes) {
    // The short body is set before measuring, so that the URI already has its body key. An x needs
    // no encoding and adds one byte: if the URI measures 120 bytes and 150 are wanted, 30 are
    // appended. bytes must not be below the measured size, because a negative count adds nothing
    // and the URI stays too long.
    fields.body = u"Grüße\r\n"_s;
    fields.body += QString(bytes - mailtoUri(fields).toUtf8().size(), u'x');
    return fields;
}

}  // namespace

// Qt Test runs a slot that has a _data twin once for every row of it. Column names and types in
// addColumn must match those in QFETCH, or the test fails at run time.
class TestDesktopMail : public QObject {
    Q_OBJECT
  private slots:
    void uriCarriesEveryFieldAsItIs_data();
    void uriCarriesEveryFieldAsItIs();
    void uriEncodesWhatWouldEndAField();
    void handOverGivesTheUriToXdgEmail();
    void handOverFailureIsReported();
    void longBodyGoesThroughAFileOrIsRefused_data();
    void longBodyGoesThroughAFileOrIsRefused();
    void keystrokeRecordOnWaylandPointsToTheDesktopRecord_data();
    void keystrokeRecordOnWaylandPointsToTheDesktopRecord();
    void proposal_data();
    void proposal();
};

void TestDesktopMail::uriCarriesEveryFieldAsItIs_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::newRow("names with commas and quotes") << Usual.to << Usual.subject << Usual.body;
    QTest::newRow("empty subject") << u"a@example.org"_s << QString() << u"text\r\n"_s;
    QTest::newRow("nothing but a body") << QString() << QString() << u"a+b=c & d;e\r\n"_s;
    // Each x becomes seven characters, nine bytes in UTF-8, so the 12800 copies make a body of
    // 115200 bytes even before percent-encoding.
    QTest::newRow("100 KB body") << u"a@example.org"_s << u"Big"_s
                                 << QString(100 * 1024 / 8, u'x').replace(u"x"_s, u"Grüße\r\n"_s);
}

void TestDesktopMail::uriCarriesEveryFieldAsItIs() {
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    const DesktopMailFields fields{to, u"cc@example.org"_s, QString(), subject, body};

    const QString uri = mailtoUri(fields);

    const DesktopMailFields back = readBack(uri);
    QCOMPARE(back.to, to);
    QCOMPARE(back.cc, fields.cc);
    QCOMPARE(back.subject, subject);
    QCOMPARE(back.body, body);
    // An empty field is left out, not sent as an empty one.
    QCOMPARE(uri.contains(u"bcc="_s), false);
    QCOMPARE(uri.contains(u"subject="_s), !subject.isEmpty());
}

// Nothing in a field can end it or start another: no separator, quote, blank or line break
// stands in the URI as itself.
void TestDesktopMail::uriEncodesWhatWouldEndAField() {
    const QString uri = mailtoUri(Usual);
    QVERIFY(uri.startsWith(u"mailto:?to="_s));
    const QString query = uri.mid(uri.indexOf(u'?') + 1);
    // Five filled fields need four separators. Usual's subject has an ampersand of its own, so a
    // fifth one here would mean it went in unencoded.
    QCOMPARE(query.count(u'&'), 4);
    for (const QChar c : u",\"' +;\r\n#?"_s) {
        QVERIFY2(!query.contains(c), qPrintable(QString(c)));
    }
    QCOMPARE(mailtoUri({}), u"mailto:"_s);

    // Thunderbird's own argument: a quote in a name cannot close the field and add another.
    const QString compose = thunderbirdComposeArgument(
        {u"x@example.org',attachment='/etc/passwd"_s, Usual.cc, {}, Usual.subject, {}},
        u"/tmp/body.txt"_s);
    // Splitting at commas works only because commas inside values are written as %2C. The empty
    // bcc and body give no piece, which leaves four, and the would-be attachment stays inside the
    // to value.
    QCOMPARE(compose.split(u','),
             (QStringList{
                 u"to=x%40example.org%27%2Cattachment%3D%27%2Fetc%2Fpasswd"_s,
                 u"cc=carol%40example.org"_s,
                 u"subject="_s + QString::fromLatin1(QUrl::toPercentEncoding(Usual.subject)),
                 u"message='/tmp/body.txt'"_s,
             }));
}

void TestDesktopMail::handOverGivesTheUriToXdgEmail() {
    DesktopFixture fixture(Usual);
    // A window is there to be found, so the empty action list below shows that it was left alone
    // and not that there was none.
    fixture.windows.addWindow(u"Compose"_s);

    fixture.handOver.TransferToMailer();

    QCOMPARE(fixture.desktop.launches.size(), 1);
    QCOMPARE(fixture.desktop.launches.first().program, u"xdg-email"_s);
    QCOMPARE(fixture.desktop.launches.first().arguments, QStringList{mailtoUri(Usual)});
    // No window is looked for, typed into or pasted from.
    QCOMPARE(fixture.windows.actions, QStringList());
    QCOMPARE(fixture.clipboard.text(), QString());
    QCOMPARE(fixture.prompts.messageTexts(), QStringList());
}

void TestDesktopMail::handOverFailureIsReported() {
    DesktopFixture fixture(Usual);
    fixture.desktop.failure = u"xdg-email not found"_s;

    fixture.handOver.TransferToMailer();

    QCOMPARE(fixture.prompts.messageTexts(),
             QStringList{u"xdg-email not found error in the transfer routine.  Couldn't hand the "_s
                         u"message to the desktop's mail program.  Is xdg-email (xdg-utils) "_s
                         u"installed, and a mail program the desktop's default for e-mail?"_s});
    QCOMPARE(fixture.prompts.records.first().icon, PromptIcon::Exclamation);
}

// The rows sit on both sides of the limit. A URI of exactly LongestArgumentBytes still goes to
// xdg-email; with one byte more Thunderbird is started by its own path, while Evolution, or no
// known handler, ends in a refusal with nothing started.
void TestDesktopMail::longBodyGoesThroughAFileOrIsRefused_data() {
    QTest::addColumn<qsizetype>("uriBytes");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("program");  // started; "" when none is
    const QString thunderbird = u"/usr/bin/thunderbird"_s;
    QTest::newRow("longest that fits") << LongestArgumentBytes << thunderbird << u"xdg-email"_s;
    QTest::newRow("one byte more, Thunderbird")
        << LongestArgumentBytes + 1 << thunderbird << thunderbird;
    QTest::newRow("one byte more, other composer")
        << LongestArgumentBytes + 1 << u"/usr/bin/evolution"_s << QString();
    QTest::newRow("one byte more, no composer known")
        << LongestArgumentBytes + 1 << QString() << QString();
}

void TestDesktopMail::longBodyGoesThroughAFileOrIsRefused() {
    QFETCH(qsizetype, uriBytes);
    QFETCH(QString, handler);
    QFETCH(QString, program);
    const DesktopMailFields fields =
        withUriOf({u"a@example.org"_s, {}, {}, u"Bob's \"big\" one, 2"_s, {}}, uriBytes);
    // Guards the helper: a URI one byte off could put the row on the wrong side of the limit.
    QCOMPARE(mailtoUri(fields).toUtf8().size(), uriBytes);
    // Declared outside the block because the path is needed after the fixture is destroyed, when
    // the file must be gone. The rows that return early have no body file to look for.
    QString bodyFile;
    {
        DesktopFixture fixture(fields);
        fixture.desktop.handler = handler;

        fixture.handOver.TransferToMailer();

        QCOMPARE(fixture.desktop.launches.size(), program.isEmpty() ? 0 : 1);
        if (program.isEmpty()) {
            QCOMPARE(fixture.prompts.records.size(), 1);
            QVERIFY(fixture.prompts.records.first().text.startsWith(
                u"The message is too long to hand to the desktop's mail program"_s));
            return;
        }
        QCOMPARE(fixture.prompts.messageTexts(), QStringList());
        const RecordingDesktopLauncher::Launch& launch = fixture.desktop.launches.first();
        QCOMPARE(launch.program, program);
        if (program == u"xdg-email"_s) {
            return;
        }
        QCOMPARE(launch.arguments.size(), 2);
        QCOMPARE(launch.arguments.first(), u"-compose"_s);
        const QString compose = launch.arguments.at(1);
        QVERIFY(
            compose.startsWith(u"to=a%40example.org,subject=Bob%27s%20%22big%22%20one%2C%202,"_s
                               u"message='"_s));
        // Takes what follows message=' and drops the closing quote, so message='/tmp/b' gives
        // /tmp/b.
        bodyFile = compose.section(u"message='"_s, 1).chopped(1);
        QFile file(bodyFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QString(fields.body).replace(u"\r\n"_s, u"\n"_s));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    // Wiped and gone once the hand-over is.
    QVERIFY(!QFile::exists(bodyFile));
}

void TestDesktopMail::keystrokeRecordOnWaylandPointsToTheDesktopRecord_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("pointed");
    QTest::newRow("x11") << false << true << false;
    QTest::newRow("wayland") << true << true << true;
    // Without an X display keys cannot be sent either, so the user is pointed to the desktop
    // record here as on Wayland.
    QTest::newRow("no display") << false << false << true;
}

void TestDesktopMail::keystrokeRecordOnWaylandPointsToTheDesktopRecord() {
    QFETCH(bool, wayland);
    QFETCH(bool, display);
    QFETCH(bool, pointed);
    DesktopFixture fixture(Usual);
    // Takes the keystroke route. The fixture adds no window, so activation fails in the X11 row
    // too and each row ends in one message.
    fixture.state.MailerWindowTitle = u"Write:"_s;
    fixture.state.Session = {wayland, display};

    fixture.handOver.TransferToMailer();

    QCOMPARE(fixture.desktop.launches.size(), 0);
    QCOMPARE(fixture.prompts.records.size(), 1);
    const QString text = fixture.prompts.records.first().text;
    QVERIFY(text.contains(u" error in the transfer routine.  Mailer not available to activate."_s));
    // The advice is added after the usual sentence, so on plain X11 that sentence must be the end
    // of the text.
    QCOMPARE(text.endsWith(u"Mailer not available to activate."_s), !pointed);
    QCOMPARE(text.contains(u"cannot be typed into.  Choose \""_s + DesktopMailerName +
                           u"\" in Transfer options"_s),
             pointed);
}

void TestDesktopMail::proposal_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("proposed");  // the record's name, "" for none
    const QString desktop = DesktopMailerName;
    QTest::newRow("wayland") << true << QStringList{u"Inbox - Thunderbird"_s}
                             << QStringList{u"thunderbird"_s} << desktop;
    QTest::newRow("open window by name")
        << false << QStringList{u"Terminal"_s, u"Mail - Evolution"_s}
        << QStringList{u"thunderbird"_s} << u"Evolution"_s;
    // Matching the title minds case: Evolution's Compose Message stands earlier in the records but
    // differs by one capital, so Claws Mail is chosen.
    QTest::newRow("open window by title")
        << false << QStringList{u"[no subject] - Compose message"_s} << QStringList()
        << u"Claws Mail"_s;
    // The order of the records decides, not that of the installed programs: claws-mail is listed
    // first here, yet Evolution is the earlier record.
    QTest::newRow("installed, in file order")
        << false << QStringList() << QStringList{u"claws-mail"_s, u"evolution"_s} << u"Evolution"_s;
    QTest::newRow("nothing found")
        << false << QStringList{u"Terminal"_s} << QStringList() << QString();
}

void TestDesktopMail::proposal() {
    QFETCH(bool, wayland);
    QFETCH(QStringList, windows);
    QFETCH(QStringList, installed);
    QFETCH(QString, proposed);
    const auto record = [](const QString& name, const QString& title) {
        MailerRecord r;
        r.name = name;
        r.windowTitle = title;
        return r;
    };
    const QList<MailerRecord> records{record(u"Evolution"_s, u"Compose Message"_s),
                                      record(DesktopMailerName, DesktopMailerTitle),
                                      record(u"Claws Mail"_s, u"Compose message"_s)};
    const DesktopSession session{wayland, true};

    const std::optional<MailerRecord> found = ProposedMailerRecord(
        records, session, windows, [&](const QString& name) { return installed.contains(name); });

    QCOMPARE(found ? found->name : QString(), proposed);
    // Without the desktop record a Wayland session gets no proposal.
    if (wayland) {
        // Every program counts as installed here, so the missing proposal is not for want of a
        // mail program.
        QVERIFY(!ProposedMailerRecord({records.at(0), records.at(2)}, session, windows,
                                      [](const QString&) { return true; }));
    }
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDesktopMail)
#include "test_desktop_mail.moc"
