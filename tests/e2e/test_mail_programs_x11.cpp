// The hand-over to the mail programs people use, each the real program under Xvfb and openbox
// with a throwaway HOME: the nimbrel executable takes the shipped EMAIL.TXT record of that
// program, the message is typed into its main window, and "Transfer to e-mail app" pastes it
// into the program's compose window. The program then saves the message as a draft, and what
// landed in To, Subject and the body is read back from its draft folder on disk.
//
// Thunderbird and Evolution are tried with the desktop mail program record too: not started
// beforehand but registered as the mailto handler in the throwaway HOME's mimeapps.list, so that
// xdg-email starts them with the message; To, Cc, Subject, a non-ASCII body and a PGP armour
// block are read back.

#include "core/mail/DesktopMail.h"
#include "core/mail/MailerList.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/DesktopHandlers.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Recipient = u"alice@peer.example"_s;
const QString Subject = u"Grüße aus Köln: Pläne"_s;
const QStringList BodyLines{u"Dear Alice,"_s, QString(), u"See you at noon. Grüße!"_s, u"Bob"_s};
const QString CcRecipient = u"carol@peer.example"_s;
// An armoured block as PGP writes it: 64 characters to a line, with + / = among them.
const QStringList Armour{
    u"-----BEGIN PGP MESSAGE-----"_s,
    QString(),
    u"hQEMA+/xY2Vs8k1pAQf/Tz0aB3cD4eF5gH6iJ7kL8mN9oP0qR1sT2uV3wX4yZ5a+"_s,
    u"b6C7d8E9f0G1h2I3j4K5l6M7n8O9p0Q1r2S3t4U5v6W7x8Y9z0A1b2C3d4E5/f6"_s,
    u"G7h8I9j0K1l2M3n4O5p6Q7r8S9t0U1v2W3x4Y5z6A7b8C9d0E1f2G3h4I5j6K7=="_s,
    u"=Xy1Z"_s,
    u"-----END PGP MESSAGE-----"_s,
};
const QString MainTitle = u"Nimbrel 2.5b"_s;
constexpr int AppearMilliseconds = 60000;

bool writeText(const QString& path, const QString& text) {
    return QDir().mkpath(QFileInfo(path).path()) && writeFileBytes(path, text.toUtf8());
}

// One mail program: how to make its throwaway HOME, how to start its compose window and where
// its drafts go.
struct MailProgram {
    QString record;  // the display name of its record in the shipped EMAIL.TXT
    QString executable;
    QStringList arguments;  // after the executable; "HOME" stands for the throwaway HOME
    std::function<bool(const QString& home)> prepare;
    QString drafts;  // relative to HOME: a draft folder or an mbox file
    // Handed the message by xdg-email as the desktop's mailto handler, instead of typed into.
    bool throughDesktop = false;
    // A body of some 100 KB, too long for a command line: it goes through a file.
    bool longBody = false;
};

// A long body of non-ASCII lines.
QStringList longBodyLines() {
    QStringList lines;
    for (int i = 1; i <= 2500; ++i) {
        lines.append(u"Grüße, Zoë: line %1 of the long one."_s.arg(i));
    }
    return lines;
}

// Claws Mail and Sylpheed keep one account and an MH mailbox in ~/Mail.
bool prepareMhProgram(const QString& home, const QString& configFolder, const QString& extra) {
    const QString account =
        u"[Account: 1]\naccount_name=Test\nis_default=1\nname=Bob Sender\n"
        u"address=bob@sender.example\nprotocol=6\nreceive_server=\nsmtp_server=127.0.0.1\n"_s;
    const QString folders =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<folderlist>\n"
        u"<folder type=\"mh\" name=\"Mailbox\" path=\"Mail\" collapsed=\"0\">\n"
        u"<folderitem type=\"inbox\" name=\"inbox\" path=\"inbox\"/>\n"
        u"<folderitem type=\"outbox\" name=\"sent\" path=\"sent\"/>\n"
        u"<folderitem type=\"queue\" name=\"queue\" path=\"queue\"/>\n"
        u"<folderitem type=\"trash\" name=\"trash\" path=\"trash\"/>\n"
        u"<folderitem type=\"draft\" name=\"draft\" path=\"draft\"/>\n"
        u"</folder>\n</folderlist>\n"_s;
    const QDir dir(home);
    for (const QString& folder : {u"inbox"_s, u"sent"_s, u"queue"_s, u"trash"_s, u"draft"_s}) {
        if (!dir.mkpath(u"Mail/"_s + folder)) {
            return false;
        }
    }
    return writeText(dir.filePath(configFolder + u"/accountrc"_s), account) &&
           writeText(dir.filePath(configFolder + u"/folderlist.xml"_s), folders) &&
           (extra.isEmpty() || writeText(dir.filePath(configFolder + u"/clawsrc"_s), extra));
}

// A POP account that never connects, Local Folders for the drafts, and no first-run pages.
bool prepareThunderbird(const QString& home) {
    const QStringList prefs{
        u"\"mail.accountmanager.accounts\", \"account1,account2\""_s,
        u"\"mail.accountmanager.defaultaccount\", \"account1\""_s,
        u"\"mail.accountmanager.localfoldersserver\", \"server2\""_s,
        u"\"mail.account.account1.identities\", \"id1\""_s,
        u"\"mail.account.account1.server\", \"server1\""_s,
        u"\"mail.account.account2.server\", \"server2\""_s,
        u"\"mail.server.server1.type\", \"pop3\""_s,
        u"\"mail.server.server1.hostname\", \"127.0.0.1\""_s,
        u"\"mail.server.server1.name\", \"bob@sender.example\""_s,
        u"\"mail.server.server1.userName\", \"bob\""_s,
        u"\"mail.server.server1.login_at_startup\", false"_s,
        u"\"mail.server.server1.check_new_mail\", false"_s,
        u"\"mail.server.server1.directory-rel\", \"[ProfD]Mail/pop\""_s,
        u"\"mail.server.server2.type\", \"none\""_s,
        u"\"mail.server.server2.hostname\", \"Local Folders\""_s,
        u"\"mail.server.server2.name\", \"Local Folders\""_s,
        u"\"mail.server.server2.userName\", \"nobody\""_s,
        u"\"mail.server.server2.directory-rel\", \"[ProfD]Mail/Local Folders\""_s,
        u"\"mail.identity.id1.fullName\", \"Bob Sender\""_s,
        u"\"mail.identity.id1.useremail\", \"bob@sender.example\""_s,
        u"\"mail.identity.id1.smtpServer\", \"smtp1\""_s,
        u"\"mail.identity.id1.compose_html\", false"_s,
        u"\"mail.identity.id1.draft_folder\", \"mailbox://nobody@Local%20Folders/Drafts\""_s,
        u"\"mail.identity.id1.drafts_folder_picker_mode\", \"0\""_s,
        u"\"mail.identity.id1.valid\", true"_s,
        u"\"mail.smtpservers\", \"smtp1\""_s,
        u"\"mail.smtpserver.smtp1.hostname\", \"127.0.0.1\""_s,
        u"\"mail.smtp.defaultserver\", \"smtp1\""_s,
        u"\"mail.shell.checkDefaultClient\", false"_s,
        u"\"mail.provider.enabled\", false"_s,
        u"\"mailnews.start_page.enabled\", false"_s,
        u"\"mail.rights.version\", 1"_s,
        u"\"app.update.enabled\", false"_s,
        u"\"datareporting.policy.dataSubmissionEnabled\", false"_s,
        u"\"toolkit.telemetry.reportingpolicy.firstRun\", false"_s,
        u"\"mail.spellcheck.inline\", false"_s,
    };
    QString text;
    for (const QString& pref : prefs) {
        text += u"user_pref("_s + pref + u");\n"_s;
    }
    return writeText(QDir(home).filePath(u"profile/user.js"_s), text);
}

// An account that receives nothing, with an identity whose drafts go to "On This Computer".
bool prepareEvolution(const QString& home) {
    const QString sources = QDir(home).filePath(u".config/evolution/sources/"_s);
    return writeText(sources + u"e2e-account.source"_s,
                     u"[Data Source]\nDisplayName=bob@sender.example\nEnabled=true\nParent=\n\n"
                     u"[Mail Account]\nBackendName=none\nIdentityUid=e2e-identity\n"
                     u"NeedsInitialSetup=false\n"_s) &&
           writeText(sources + u"e2e-identity.source"_s,
                     u"[Data Source]\nDisplayName=bob@sender.example\nEnabled=true\n"
                     u"Parent=e2e-account\n\n[Mail Identity]\nAddress=bob@sender.example\n"
                     u"Name=Bob Sender\n\n[Mail Composition]\nDraftsFolder=folder://local/Drafts\n"
                     u"\n[Mail Submission]\nTransportUid=e2e-transport\n"
                     u"SentFolder=folder://local/Sent\n"_s) &&
           writeText(sources + u"e2e-transport.source"_s,
                     u"[Data Source]\nDisplayName=bob@sender.example\nEnabled=true\n"
                     u"Parent=e2e-account\n\n[Mail Transport]\nBackendName=smtp\n\n"
                     u"[Authentication]\nHost=127.0.0.1\nPort=25\n"_s);
}

QList<MailProgram> mailPrograms() {
    return {
        {u"Claws Mail"_s,
         u"claws-mail"_s,
         {u"--compose"_s},
         [](const QString& home) {
             return prepareMhProgram(home, u".claws-mail"_s, u"[Common]\nenable_aspell=0\n"_s);
         },
         u"Mail/draft"_s},
        {u"Sylpheed"_s,
         u"sylpheed"_s,
         {u"--compose"_s},
         [](const QString& home) { return prepareMhProgram(home, u".sylpheed-2.0"_s, {}); },
         u"Mail/draft"_s},
        {u"Thunderbird"_s,
         u"thunderbird"_s,
         {u"-profile"_s, u"HOME/profile"_s, u"-no-remote"_s, u"-compose"_s},
         prepareThunderbird,
         u"profile/Mail/Local Folders/Drafts"_s},
        {u"Evolution"_s,
         u"evolution"_s,
         {u"mailto:"_s},
         prepareEvolution,
         u".local/share/evolution/mail/local/.Drafts"_s},
        {u"Thunderbird"_s,
         u"thunderbird"_s,
         {u"-profile"_s, u"HOME/profile"_s, u"-no-remote"_s},
         prepareThunderbird,
         u"profile/Mail/Local Folders/Drafts"_s,
         true},
        {u"Thunderbird"_s,
         u"thunderbird"_s,
         {u"-profile"_s, u"HOME/profile"_s, u"-no-remote"_s},
         prepareThunderbird,
         u"profile/Mail/Local Folders/Drafts"_s,
         true,
         true},
        {u"Evolution"_s,
         u"evolution"_s,
         {},
         prepareEvolution,
         u".local/share/evolution/mail/local/.Drafts"_s,
         true},
    };
}

}  // namespace

class TestMailProgramsX11 : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void messageLandsInTheMailProgram_data();
    void messageLandsInTheMailProgram();
    void cleanup();

  private:
    QProcessEnvironment desktopEnvironment() const;
    // The desktop of a mail program's throwaway HOME, with the freedesktop folders below it.
    QProcessEnvironment mailProgramEnvironment(const QString& home) const;
    void startMailProgram(const MailProgram& program, const QString& home);
    // Makes the mail program the HOME's mailto handler (with its arguments, through a script of
    // its own name, which xdg-email knows Thunderbird by) and starts a session bus for it.
    void registerMailProgram(const MailProgram& program, const QString& home);
    void startNimbrel(const MailerRecord& record, const QString& home,
                      const QProcessEnvironment& environment);
    // Waits for a window whose title contains part; its id, or 0 after the limit.
    WindowId waitForWindowContaining(const QString& part, int milliseconds);
    void typeMessage(const MailerRecord& record, const QString& to, const QString& cc,
                     const QString& body);
    // Pastes text into the field of the main window that has the focus, from the clipboard of
    // a helper program: XTest typing mangles non-ASCII letters now and then.
    void pasteIntoNimbrel(const QString& text);
    QJsonObject readDraft(const QString& drafts);

    QList<MailerRecord> m_records;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<XdotoolDriver> m_keys;
    std::unique_ptr<QProcess> m_mailProgram;
    std::unique_ptr<QProcess> m_bus;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_nimbrel;
};

void TestMailProgramsX11::initTestCase() {
    for (const QString& tool : {u"xdotool"_s, u"dbus-run-session"_s, u"python3"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    for (const char* variable : {"NIMBREL_EXE", "NIMBREL_CLIPBOARD_OWNER"}) {
        QVERIFY2(QFileInfo(qEnvironmentVariable(variable)).isExecutable(),
                 qPrintable(QLatin1String(variable) + u" must name a built program"_s));
    }
    const MailerList shipped =
        LoadMailerList(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data"_s);
    QVERIFY2(shipped.error.isEmpty(), qPrintable(shipped.error));
    m_records = shipped.records;
}

void TestMailProgramsX11::messageLandsInTheMailProgram_data() {
    QTest::addColumn<int>("program");
    const QList<MailProgram> programs = mailPrograms();
    for (int i = 0; i < programs.size(); ++i) {
        const MailProgram& program = programs.at(i);
        QTest::newRow(qPrintable(program.record +
                                 (program.throughDesktop ? u" by xdg-email"_s : QString()) +
                                 (program.longBody ? u", long body"_s : QString())))
            << i;
    }
}

void TestMailProgramsX11::messageLandsInTheMailProgram() {
    QFETCH(int, program);
    const MailProgram mailer = mailPrograms().at(program);
    if (QStandardPaths::findExecutable(mailer.executable).isEmpty()) {
        QSKIP(qPrintable(mailer.executable + u" is not installed"_s));
    }
    const QString recordName = mailer.throughDesktop ? DesktopMailerName : mailer.record;
    const auto record = std::find_if(m_records.cbegin(), m_records.cend(),
                                     [&](const MailerRecord& r) { return r.name == recordName; });
    QVERIFY2(record != m_records.cend(),
             qPrintable(u"EMAIL.TXT has no record for "_s + recordName));
    const QString cc = mailer.throughDesktop ? CcRecipient : QString();
    // Thunderbird's own argument carries a display name with a comma and quotes as it is.
    const QString to = mailer.longBody ? u"\"Doe, Alice\" <alice@peer.example>"_s : Recipient;
    const QStringList bodyLines =
        mailer.throughDesktop
            ? BodyLines + (mailer.longBody ? longBodyLines() : QStringList()) + Armour
            : BodyLines;

    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const QString mailHome = m_root->filePath(u"mailer"_s);
    const QString nimbrelHome = m_root->filePath(u"nimbrel"_s);
    QVERIFY(QDir().mkpath(mailHome) && QDir().mkpath(nimbrelHome));
    QVERIFY2(mailer.prepare(mailHome), "cannot prepare the mail program's home");
    QVERIFY(QDir().mkpath(QDir(mailHome).filePath(u"run"_s)) &&
            QDir().mkpath(QDir(mailHome).filePath(u"tmp"_s)));
    QVERIFY(QFile::setPermissions(QDir(mailHome).filePath(u"run"_s), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner));

    // On a busy machine the window manager now and then misses its start; a new display is
    // then made.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_xvfb = std::make_unique<XvfbServer>(true);
        if (m_xvfb->error().isEmpty()) {
            break;
        }
    }
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_windows = std::make_unique<X11WindowSystem>(m_xvfb->displayName());
    m_keys = std::make_unique<XdotoolDriver>(desktopEnvironment());

    // Through the desktop, the mail program is started by xdg-email from the program's
    // environment: both have the mail program's HOME.
    QProcessEnvironment nimbrelEnvironment = desktopEnvironment();
    if (mailer.throughDesktop) {
        registerMailProgram(mailer, mailHome);
        nimbrelEnvironment = mailProgramEnvironment(mailHome);
        nimbrelEnvironment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_busAddress);
    } else {
        startMailProgram(mailer, mailHome);
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    startNimbrel(*record, nimbrelHome, nimbrelEnvironment);
    if (QTest::currentTestFailed()) {
        return;
    }
    typeMessage(*record, to, cc, bodyLines.join(u'\n'));
    if (QTest::currentTestFailed()) {
        return;
    }
    // E-mail > "Transfer to e-mail app".
    m_keys->press({u"alt+m"_s, u"e"_s});
    // Every one of these programs names its compose window after the subject once it has one.
    const WindowId compose = waitForWindowContaining(Subject, AppearMilliseconds);
    QVERIFY2(compose != 0, "the subject never reached the compose window");
    QVERIFY2(!m_windows->findWindow(u"Nimbrel"_s).has_value(), "the hand-over reported a failure");
    // The body follows the subject; then the program saves the message as a draft.
    QTest::qWait(3000);
    QJsonObject draft;
    const QString expectedBody = bodyLines.join(u'\n');
    const bool saved = QTest::qWaitFor(
        [&] {
            m_windows->focusWindow(compose);
            m_keys->press({u"ctrl+s"_s});
            QTest::qWait(2000);
            draft = readDraft(m_root->filePath(u"mailer/"_s + mailer.drafts));
            return draft.value(u"body"_s).toString().trimmed() == expectedBody;
        },
        40000);
    QVERIFY2(saved, QJsonDocument(draft).toJson().constData());
    QCOMPARE(draft.value(u"to"_s).toString(), to);
    QCOMPARE(draft.value(u"subject"_s).toString(), Subject);
    QCOMPARE(draft.value(u"cc"_s).toString(), cc);
    if (mailer.throughDesktop) {
        // The armour byte for byte, on lines of its own.
        QVERIFY(draft.value(u"body"_s).toString().contains(u"\n"_s + Armour.join(u'\n')));
    }
}

void TestMailProgramsX11::cleanup() {
    if (QTest::currentTestFailed() && m_keys && m_root) {
        m_root->setAutoRemove(false);
        m_keys->screenshot(m_root->filePath(u"screen.png"_s));
        qInfo("test files kept in %s", qPrintable(m_root->path()));
    }
    if (m_nimbrel) {
        m_nimbrel->kill();
        m_nimbrel->waitForFinished(5000);
        m_nimbrel.reset();
    }
    m_keys.reset();
    m_windows.reset();
    // The mail program ends with its display, and its session bus (with the services it
    // started there) with it.
    m_xvfb.reset();
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(5000);
        m_bus.reset();
    }
    if (m_mailProgram) {
        if (!m_mailProgram->waitForFinished(20000)) {
            m_mailProgram->kill();
            m_mailProgram->waitForFinished(5000);
        }
        m_mailProgram.reset();
    }
    m_root.reset();
}

QProcessEnvironment TestMailProgramsX11::desktopEnvironment() const {
    QProcessEnvironment environment = m_xvfb->environment();
    // Non-ASCII text is typed, pasted and stored as UTF-8.
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    for (const QString& name :
         {u"NIMBREL_HOME"_s, u"PGPPATH"_s, u"COMSPEC"_s, u"DBUS_SESSION_BUS_ADDRESS"_s}) {
        environment.remove(name);
    }
    return environment;
}

QProcessEnvironment TestMailProgramsX11::mailProgramEnvironment(const QString& home) const {
    QProcessEnvironment environment = desktopEnvironment();
    environment.insert(u"HOME"_s, home);
    for (const QString& name :
         {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_STATE_HOME"_s}) {
        environment.remove(name);
    }
    environment.insert(u"XDG_RUNTIME_DIR"_s, QDir(home).filePath(u"run"_s));
    // Sylpheed finds a running instance through a socket in the temporary folder.
    environment.insert(u"TMPDIR"_s, QDir(home).filePath(u"tmp"_s));
    return environment;
}

void TestMailProgramsX11::registerMailProgram(const MailProgram& program, const QString& home) {
    QString script = u"#!/bin/sh\nexec "_s + QStandardPaths::findExecutable(program.executable);
    for (const QString& argument : program.arguments) {
        script += u" '"_s + QString(argument).replace(u"HOME"_s, home) + u"'"_s;
    }
    script += u" \"$@\"\n"_s;
    const QString wrapper = QDir(home).filePath(u"bin/"_s + program.executable);
    QVERIFY(writeText(wrapper, script));
    QVERIFY(QFile::setPermissions(
        wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(registerSchemeHandler(QDir(home).filePath(u".config"_s),
                                  QDir(home).filePath(u".local/share"_s), u"e2e-mailer.desktop"_s,
                                  wrapper + u" %u"_s, {u"mailto"_s}));
    // The session bus the mail program's services start on, as a desktop session has one.
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessEnvironment(mailProgramEnvironment(home));
    m_bus->setStandardInputFile(QProcess::nullDevice());
    m_bus->start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY2(m_bus->waitForStarted(10000), qPrintable(m_bus->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_bus->canReadLine(), 20000);
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    QVERIFY(!m_busAddress.isEmpty());
}

void TestMailProgramsX11::startMailProgram(const MailProgram& program, const QString& home) {
    const QProcessEnvironment environment = mailProgramEnvironment(home);
    QStringList arguments{u"--"_s, QStandardPaths::findExecutable(program.executable)};
    for (const QString& argument : program.arguments) {
        arguments.append(QString(argument).replace(u"HOME"_s, home));
    }
    m_mailProgram = std::make_unique<QProcess>();
    m_mailProgram->setProcessEnvironment(environment);
    // Its services outlive a test's pipes otherwise; the log stays with the test's files.
    m_mailProgram->setStandardOutputFile(QDir(home).filePath(u"output.log"_s));
    m_mailProgram->setStandardErrorFile(QDir(home).filePath(u"output.log"_s), QIODevice::Append);
    m_mailProgram->setStandardInputFile(QProcess::nullDevice());
    m_mailProgram->start(QStandardPaths::findExecutable(u"dbus-run-session"_s), arguments);
    QVERIFY2(m_mailProgram->waitForStarted(10000), qPrintable(m_mailProgram->errorString()));
    const MailerRecord& record =
        *std::find_if(m_records.cbegin(), m_records.cend(),
                      [&](const MailerRecord& r) { return r.name == program.record; });
    QVERIFY2(waitForWindowContaining(record.windowTitle, AppearMilliseconds) != 0,
             qPrintable(u"no window titled with \""_s + record.windowTitle + u"\" came up"_s));
    // The compose window is mapped before its fields take keys.
    QTest::qWait(4000);
}

void TestMailProgramsX11::startNimbrel(const MailerRecord& record, const QString& home,
                                       const QProcessEnvironment& environment) {
    QString settings = u"[PGP Info]\r\nPGPPath="_s + home +
                       u"\r\nViaCrypt=false\r\nKeyID=Bob Sender <bob@sender.example>\r\n"
                       u"PGPTempFile=nimbrel\r\n[Mailer Info]\r\nEmailer="_s +
                       record.windowTitle + u"\r\n"_s;
    for (int k = 0; k < int(record.headers.size()); ++k) {
        settings += u"Header%1=%2\r\n"_s.arg(k + 1).arg(record.headers[k]);
    }
    settings += u"tranScript="_s + record.script.value_or(QString()) + u"\r\n"_s;
    QVERIFY(writeText(QDir(home).filePath(u"NIMBREL.INI"_s), settings));
    QProcessEnvironment onDisplay = environment;
    onDisplay.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    m_nimbrel = std::make_unique<QProcess>();
    QString error;
    QVERIFY2(!startProgramUnderTest(*m_nimbrel, onDisplay, home, &error).isEmpty(),
             qPrintable(error));
}

WindowId TestMailProgramsX11::waitForWindowContaining(const QString& part, int milliseconds) {
    WindowId found = 0;
    const bool appeared = QTest::qWaitFor(
        [&] {
            for (const TopLevelWindow& window : m_windows->topLevelWindows().windows) {
                if (window.title.contains(part)) {
                    found = window.id;
                    return true;
                }
            }
            return false;
        },
        milliseconds);
    return appeared ? found : 0;
}

// The main window's header rows follow the record; To: has the focus when the window opens,
// and four Tabs lead from the last row past the remailer selector and the two buttons to the
// body.
void TestMailProgramsX11::typeMessage(const MailerRecord& record, const QString& to,
                                      const QString& cc, const QString& body) {
    for (const QString& header : record.headers) {
        if (header.isEmpty()) {
            continue;
        }
        const QString name = header.toLower();
        if (name.startsWith(u"to"_s)) {
            m_keys->type(to);
        } else if (name.startsWith(u"sub"_s)) {
            pasteIntoNimbrel(Subject);
        } else if (name.startsWith(u"cc"_s) && !cc.isEmpty()) {
            m_keys->type(cc);
        }
        m_keys->press({u"Tab"_s});
    }
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    pasteIntoNimbrel(body);
}

void TestMailProgramsX11::pasteIntoNimbrel(const QString& text) {
    const QString path = m_root->filePath(u"paste.txt"_s);
    QVERIFY(writeText(path, text));
    QProcessEnvironment environment = desktopEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess owner;
    owner.setProcessEnvironment(environment);
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(qEnvironmentVariable("NIMBREL_CLIPBOARD_OWNER"), {path});
    QVERIFY2(owner.waitForStarted(10000), qPrintable(owner.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(owner.canReadLine() || owner.state() == QProcess::NotRunning, 20000);
    QCOMPARE(owner.readLine(), QByteArray("ready\n"));
    m_keys->press({u"ctrl+v"_s});
    // Nimbrel's paste waits for the text, and takes no further keys until it has it.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += owner.readAllStandardOutput()).contains("served"), 30000);
    QTest::qWait(500);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));
}

QJsonObject TestMailProgramsX11::readDraft(const QString& drafts) {
    const ToolRun read = runTool(
        QStandardPaths::findExecutable(u"python3"_s),
        {qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/tests/e2e/mailprograms/read_draft.py"_s,
         drafts},
        QProcessEnvironment::systemEnvironment());
    return read.exitCode == 0 ? QJsonDocument::fromJson(read.output).object() : QJsonObject();
}

QTEST_GUILESS_MAIN(TestMailProgramsX11)
#include "test_mail_programs_x11.moc"
