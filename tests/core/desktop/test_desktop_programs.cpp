// The hand-over to the desktop's mail composer and the Web pages opened by the desktop's browser,
// through the real xdg-email and xdg-open in a throwaway home, where a stand-in that records
// what it was started with is the registered handler of mailto and https URLs. The session
// looks like a Wayland one, with a display that the scripts see but no window to type into.

#include "core/mail/DesktopMail.h"
#include "core/mail/HeaderLabels.h"
#include "core/mail/MailHandOver.h"
#include "core/settings/SettingsKeys.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/web/WebPages.h"
#include "platform/DesktopLauncher.h"
#include "tests/support/DesktopHandlers.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Armour =
    u"-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA+/xY2Vs8k1pAQf/Tz0=\r\n"_s
    u"=a1B2\r\n-----END PGP MESSAGE-----\r\n"_s;

// What the stand-in recorded, one object per start.
QList<QJsonObject> records(const QString& path) {
    // A record ends in a newline, so splitting one line gives the object and an empty last piece,
    // which is skipped. The tests that expect no start rely on an absent file giving an empty
    // list.
    QList<QJsonObject> list;
    for (const QByteArray& line : fileBytes(path).split('\n')) {
        if (!line.isEmpty()) {
            list.append(QJsonDocument::fromJson(line).object());
        }
    }
    return list;
}

QString queryField(const QString& uri, const QString& name) {
    // The query stays encoded until the field has been picked out: decoding first would turn the
    // %26 of "100%25 %26 more" into a separator and cut the value short. A missing field and an
    // empty one both give an empty string.
    return QUrlQuery(QUrl(uri).query(QUrl::FullyEncoded)).queryItemValue(name, QUrl::FullyDecoded);
}

QStringList arguments(const QJsonObject& record) {
    QStringList list;
    for (const auto& value : record.value(u"arguments"_s).toArray()) {
        list.append(value.toString());
    }
    return list;
}

}  // namespace

// Qt Test runs the private slots in the order declared here, pairs a slot with its _data slot by
// name, and calls init() before every data row but initTestCase() once. Q_OBJECT in a .cpp file
// needs the .moc include at the end.
class TestDesktopPrograms : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void composerGetsTheFields_data();
    void composerGetsTheFields();
    void composerStillOpenIsHandedOver();
    void longBodyGoesToThunderbirdInAFile_data();
    void longBodyGoesToThunderbirdInAFile();
    void noComposerIsReported();
    void desktopBrowserOpensThePage_data();
    void desktopBrowserOpensThePage();

  private:
    // Registers the stand-in, under the name program, for the schemes.
    void registerStandIn(const QString& program, const QStringList& schemes);
    // Hands over a message with the desktop record's rows; the boxes it showed.
    QStringList handOver(const QString& to, const QString& cc, const QString& subject,
                         const QString& body);

    // Holds the record files, the empty system folder, the thunderbird link and the hold file;
    // deleted with the test object.
    QTemporaryDir m_folder;
    QString m_record;
};

void TestDesktopPrograms::initTestCase() {
    for (const QString& tool : {u"xdg-email"_s, u"xdg-open"_s, u"xdg-mime"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    // An unset variable gives an empty path, which is not executable, so the run stops here and
    // not in a later test.
    QVERIFY(QFileInfo(qEnvironmentVariable("STANDIN_HANDLER")).isExecutable());
    // No desktop of the machine's own may answer: the scripts take their generic way, which
    // reads the handlers of the throwaway home, and no fallback browser is found.
    for (const char* name : {"DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                             "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "MAILER"}) {
        qunsetenv(name);
    }
    // Nor may the handlers that the machine's own packages register.
    QVERIFY(QDir().mkpath(m_folder.filePath(u"system"_s)));
    // Pointed at an empty folder, not unset: without a value the XDG rules fall back to the
    // machine's own folders, such as /usr/share.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_folder.filePath(u"system"_s)));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_folder.filePath(u"system"_s)));
    qputenv("WAYLAND_DISPLAY", "nimbrel-test-wayland");
    qputenv("XDG_SESSION_TYPE", "wayland");
    // Set to a name that cannot be found, because xdg-open tries its own list of browsers when
    // BROWSER is empty.
    qputenv("BROWSER", "nimbrel-no-such-browser");
    // The stand-in named as Thunderbird is, for the composer that takes a body file.
    QVERIFY(
        QFile::link(qEnvironmentVariable("STANDIN_HANDLER"), m_folder.filePath(u"thunderbird"_s)));
}

void TestDesktopPrograms::init() {
    m_record = m_folder.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u"-"_s +
                                 QString::fromLatin1(QTest::currentDataTag()) + u".json"_s);
    QFile::remove(m_record);
    qputenv("STANDIN_RECORD", QFile::encodeName(m_record));
    qunsetenv("STANDIN_HOLD");
    // Drops the previous row's registration; the tests that expect no handler depend on it. Both
    // variables must lead into the throwaway home, since what is found there is deleted.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/mimeapps.list"_s);
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s).removeRecursively();
}

void TestDesktopPrograms::registerStandIn(const QString& program, const QStringList& schemes) {
    const QString path = program == u"thunderbird"_s ? m_folder.filePath(program)
                                                     : qEnvironmentVariable("STANDIN_HANDLER");
    QVERIFY(registerSchemeHandler(qEnvironmentVariable("XDG_CONFIG_HOME"),
                                  qEnvironmentVariable("XDG_DATA_HOME"),
                                  u"standin-handler.desktop"_s, path + u" %u"_s, schemes));
}

QStringList TestDesktopPrograms::handOver(const QString& to, const QString& cc,
                                          const QString& subject, const QString& body) {
    AppState state;
    // Read afresh on each call, so variables changed by init() or the test count.
    state.Session = DesktopSession::fromEnvironment(QProcessEnvironment::systemEnvironment());
    PlainMessage message;
    const QStringList captions{u"To:"_s, u"Subject:"_s, u"CC:"_s, u"BCC:"_s};
    // Same order as the captions, so the subject comes before cc, unlike in the parameters. BCC
    // stays empty.
    const QStringList texts{to, subject, cc, QString()};
    // Rows count from 1, the lists from 0.
    for (int row = 1; row <= 4; ++row) {
        state.mailHeader(row) = captions.at(row - 1);
        message.setHeaderText(row, texts.at(row - 1));
    }
    ApplyHeaderLabels(message, state);
    message.setBodyText(body);
    state.MailerWindowTitle = DesktopMailerTitle;
    MemoryClipboard clipboard;
    ScriptedWindowSystem windows;
    ScriptedPrompts prompts;
    SystemDesktopLauncher desktop;
    MailHandOver mailHandOver({state, message, clipboard, windows, prompts, desktop});
    mailHandOver.TransferToMailer();
    return prompts.messageTexts();
}

void TestDesktopPrograms::composerGetsTheFields_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    // A comma inside a quoted name must not be taken for the one between two addresses, and
    // escaped quotes must survive.
    QTest::newRow("commas and quotes in names")
        << u"\"Smith, John\" <john@example.org>, O'Brien <ob@example.org>"_s
        << u"\"Carol \\\"CJ\\\" Jones\" <carol@example.org>"_s << u"Plans, \"final\""_s
        << u"See you.\r\n"_s;
    QTest::newRow("empty subject")
        << u"alice@example.org"_s << QString() << QString() << u"No subject here.\r\n"_s;
    // The % and & would break the URI if left unencoded, the backslash and n must arrive as two
    // characters, and the + in the armour must not become a space.
    QTest::newRow("non-ASCII body and PGP armour")
        << u"alice@example.org"_s << QString() << u"Grüße aus Köln"_s
        << u"Grüße, Zoë!\r\nBackslash \\n stays; 100% & more\r\n\r\n"_s + Armour;
}

void TestDesktopPrograms::composerGetsTheFields() {
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    registerStandIn(u"standin-handler"_s, {u"mailto"_s});

    // An empty list means that no message box was shown.
    QCOMPARE(handOver(to, cc, subject, body), QStringList());

    const QList<QJsonObject> started = records(m_record);
    QCOMPARE(started.size(), 1);
    const QStringList given = arguments(started.first());
    QCOMPARE(given.size(), 1);
    const QString& uri = given.first();
    QVERIFY(uri.startsWith(u"mailto:"_s));
    QCOMPARE(queryField(uri, u"to"_s), to);
    QCOMPARE(queryField(uri, u"cc"_s), cc);
    QCOMPARE(queryField(uri, u"subject"_s), subject);
    QCOMPARE(queryField(uri, u"body"_s), body);
    // queryField() cannot tell an absent subject from an empty one, so this checks that an empty
    // subject is left out altogether.
    QCOMPARE(uri.contains(u"subject="_s), !subject.isEmpty());
}

// A composer that stays open keeps xdg-email waiting: the hand-over does not wait with it.
void TestDesktopPrograms::composerStillOpenIsHandedOver() {
    registerStandIn(u"standin-handler"_s, {u"mailto"_s});
    const QString hold = m_folder.filePath(u"composer may close"_s);
    qputenv("STANDIN_HOLD", QFile::encodeName(hold));

    QCOMPARE(handOver(u"alice@example.org"_s, {}, u"Open"_s, u"Body\r\n"_s), QStringList());

    QVERIFY(!QFile::exists(hold));
    QCOMPARE(records(m_record).size(), 1);
    QVERIFY(writeFileBytes(hold, {}));
}

void TestDesktopPrograms::longBodyGoesToThunderbirdInAFile_data() {
    QTest::addColumn<QString>("composer");
    QTest::newRow("thunderbird") << u"thunderbird"_s;
    QTest::newRow("another composer") << u"standin-handler"_s;
}

void TestDesktopPrograms::longBodyGoesToThunderbirdInAFile() {
    QFETCH(QString, composer);
    registerStandIn(composer, {u"mailto"_s});
    QString body;
    // Counts UTF-16 units, up to at least 102400. Each line carries its own starting position (0,
    // 37, 75 and so on), so a lost or repeated line shows in the comparison.
    while (body.size() < qsizetype(100) * 1024) {
        body += u"Grüße, Zoë: line %1 of the long one.\r\n"_s.arg(body.size());
    }
    body += Armour;

    const QStringList boxes =
        handOver(u"alice@example.org"_s, u"carol@example.org"_s, u"Long, \"big\" one"_s, body);

    const QList<QJsonObject> started = records(m_record);
    // Any other composer must not be started at all: the user gets one box instead of a shortened
    // message.
    if (composer != u"thunderbird"_s) {
        QCOMPARE(started.size(), 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().startsWith(
            u"The message is too long to hand to the desktop's mail program"_s));
        return;
    }
    QCOMPARE(boxes, QStringList());
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().value(u"program"_s).toString(), u"thunderbird"_s);
    const QStringList given = arguments(started.first());
    QCOMPARE(given.size(), 2);
    QCOMPARE(given.first(), u"-compose"_s);
    // Commas separate the fields of this argument and quotes enclose the file name, so those in
    // the values are percent-encoded: "Long, " becomes "Long%2C%20".
    QVERIFY2(given.at(1).startsWith(u"to=alice%40example.org,cc=carol%40example.org,"_s
                                    u"subject=Long%2C%20%22big%22%20one,message='"_s),
             qPrintable(given.at(1)));
    const QJsonObject files = started.first().value(u"files"_s).toObject();
    QCOMPARE(files.size(), 1);
    // The file has plain \n line ends where the body has \r\n. The replacement works on a copy, as
    // replace() changes the string it is called on.
    QCOMPARE(files.begin().value().toString(), QString(body).replace(u"\r\n"_s, u"\n"_s));
}

void TestDesktopPrograms::noComposerIsReported() {
    // Nothing is registered here, and init() has removed what earlier tests left.
    const QStringList boxes = handOver(u"alice@example.org"_s, {}, u"Nowhere"_s, u"Body\r\n"_s);

    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(u"xdg-email failed (a required tool could not be "_s
                                      u"found): xdg-email: no method available"_s),
             qPrintable(boxes.first()));
    // Checking the start and the end leaves the script's own wording in between open.
    QVERIFY(
        boxes.first().endsWith(u" error in the transfer routine.  Couldn't hand the message "_s
                               u"to the desktop's mail program.  Is xdg-email (xdg-utils) "_s
                               u"installed, and a mail program the desktop's default for "_s
                               u"e-mail?"_s));
}

void TestDesktopPrograms::desktopBrowserOpensThePage_data() {
    QTest::addColumn<bool>("registered");
    QTest::newRow("registered browser") << true;
    QTest::newRow("no browser") << false;
}

void TestDesktopPrograms::desktopBrowserOpensThePage() {
    QFETCH(bool, registered);
    if (registered) {
        registerStandIn(u"standin-handler"_s, {u"http"_s, u"https"_s});
    }
    SettingsFixture settings;
    class NoMenu : public WebMenuItems {
        int webItemCount() const override { return 0; }
        QString webItemCaption(int) const override { return {}; }
        void setWebItemCaption(int, const QString&) override {}
        void setWebItemVisible(int, bool) override {}
        void addWebItem(const QString&) override {}
    } menu;
    // The page has to go through xdg-open, so a browser started by command line fails the test.
    class NoStart : public BrowserStarter {
        void startBrowser(const QString& commandLine, int) override {
            QFAIL(qPrintable(commandLine));
        }
    } starter;
    MemoryClipboard clipboard;
    ScriptedWindowSystem windows;
    SystemDesktopLauncher desktop;
    settings.state.BrowserPath = QString::fromLatin1(PlaceholderBrowserPath);
    WebPages pages({settings.state, menu, settings.prompts, clipboard, windows, starter, desktop});
    // The comma, the & and the %20 must reach the handler unchanged, neither decoded nor encoded
    // again as %2520.
    const QString address = u"https://example.org/pages?id=7,part=2&q=a%20b"_s;

    pages.LaunchBrowser(address);

    const QList<QJsonObject> started = records(m_record);
    if (registered) {
        QCOMPARE(settings.prompts.messageTexts(), QStringList());
        QCOMPARE(started.size(), 1);
        QCOMPARE(arguments(started.first()), QStringList{address});
        return;
    }
    QCOMPARE(started.size(), 0);
    QCOMPARE(settings.prompts.messageTexts().size(), 1);
    QVERIFY2(settings.prompts.messageTexts().first().startsWith(
                 u"Couldn't open "_s + address +
                 u" with xdg-open, the desktop's Web browser: "_s
                 u"xdg-open failed (a required tool could not be found)"_s),
             qPrintable(settings.prompts.messageTexts().first()));
}

// Runs on a QCoreApplication, so the tests need no display of their own.
QTEST_GUILESS_MAIN(TestDesktopPrograms)
#include "test_desktop_programs.moc"
