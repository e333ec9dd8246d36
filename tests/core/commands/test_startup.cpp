/*
 * Runs the complete start-up against a temporary program folder and checks the settings file, the
 * state, the message and the order of windows it leaves. Before each test init() seeds the folder,
 * writes a small launcher script and gives the scripted dialogs their default answers; a test then
 * writes the settings it starts from and calls run(). That builds the real drivers around the
 * shared fixtures, runs Startup once and records whether it was abandoned. Scripted dialogs log
 * each window as an event, so a test can compare the whole sequence. A test that sets PGPPATH must
 * empty it again, since the environment outlives the fixtures.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

#include "core/commands/MenuSettings.h"
#include "core/commands/ProgramHome.h"
#include "core/commands/Startup.h"
#include "core/commands/StartupDialogs.h"
#include "core/mail/MailOptions.h"
#include "core/mail/SmtpClient.h"
#include "core/mail/TransferOptions.h"
#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpOptions.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramPaths.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The size the window has before start-up touches it, and also the smallest size start-up gives
// it, as the rows of windowPlacement_data() show.
constexpr int DesignWidth = 8760;
constexpr int DesignHeight = 6345;

// The start-up windows answered by the test: each forced dialog confirms with the fields the
// test chose, through the same OK logic the real dialog runs.
class ScriptedStartupDialogs : public StartupDialogs {
  public:
    // In the order of the calls. It grows over several runs in one test unless the test clears it.
    QStringList events;
    // The three callbacks must be set before run(): calling an empty std::function throws. init()
    // fills them, and a test may replace or wrap one.
    std::function<void(bool cancelEnabled)> onPgpOptions;
    std::function<void()> onTransferOptions;
    std::function<void()> onOptions;

    void showSplash() override { events << QStringLiteral("splash shown"); }
    void hideSplash() override { events << QStringLiteral("splash hidden"); }
    void closeSplash() override { events << QStringLiteral("splash closed"); }
    void showPgpOptions(bool cancelEnabled) override {
        // Logged before the callback runs, so whatever the callback sets off, such as closing the
        // windows, comes later in the list.
        events << forced(QStringLiteral("Form6"), cancelEnabled);
        onPgpOptions(cancelEnabled);
    }
    void showTransferOptions(bool cancelEnabled) override {
        events << forced(QStringLiteral("Form5"), cancelEnabled);
        onTransferOptions();
    }
    void showOptions(bool cancelEnabled) override {
        events << forced(QStringLiteral("Form7"), cancelEnabled);
        onOptions();
    }
    void closeForcedWindows() override { events << QStringLiteral("windows closed"); }

  private:
    // Puts the Cancel state into the event itself, for example "Form6 without Cancel", so
    // comparing the events checks it as well.
    static QString forced(const QString& form, bool cancelEnabled) {
        return form +
               (cancelEnabled ? QStringLiteral(" with Cancel") : QStringLiteral(" without Cancel"));
    }
};

// Stands in for the main window and keeps the last values set. Top and left start at -1, which no
// row expects, so a position that was never set is noticed.
class RecordingWindow : public StartupWindow {
  public:
    int top = -1, left = -1, width = DesignWidth, height = DesignHeight;
    int widthTwips() const override { return width; }
    int heightTwips() const override { return height; }
    // Top comes first, the reverse of the usual x, y order.
    void setTopLeftTwips(int t, int l) override {
        top = t;
        left = l;
    }
    void setWidthTwips(int w) override { width = w; }
    void setHeightTwips(int h) override { height = h; }
};

// QVERIFY2 leaves only this function after marking the test as failed, which is why it returns
// nothing.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// The marker keeps a missing file apart from an empty one, and the tests compare against it
// directly.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Must stay equal to what the launcher script written in init() prints, including the line break.
const QString KeyListing =
    QStringLiteral("pub  1024/0A1B2C3D 2026/01/01 Start Test <start@example.net>\n");

// Counts how often a file is replaced: each time its name comes to stand for new contents in
// its folder, by a rename onto it or by its creation.
class ReplaceCounter {
  public:
    // Watches the folder and not the file: a rename puts a new file under the name, and a watch on
    // the old file would not follow it. The descriptor does not block, so count() can read until
    // nothing is left.
    explicit ReplaceCounter(const QString& filePath)
        : m_name(QFile::encodeName(QFileInfo(filePath).fileName())),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0) {
            // Writing into the existing file raises neither event, so only a new file under the
            // name is counted.
            inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(filePath).path()).constData(),
                              IN_MOVED_TO | IN_CREATE);
        }
    }
    ~ReplaceCounter() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    ReplaceCounter(const ReplaceCounter&) = delete;
    ReplaceCounter& operator=(const ReplaceCounter&) = delete;

    // The replaces so far; -1 when the folder cannot be watched.
    int count() {
        if (m_fd < 0) {
            return -1;
        }
        // Has room for many events at once and is aligned for their header. A read hands over
        // whole events, so none is split between two rounds.
        alignas(inotify_event) char buffer[64 * 1024];
        // Once the queue is empty the read fails instead of waiting, and that ends the loop.
        for (ssize_t got = 0; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                inotify_event event{};
                // Copies the fixed part out of the raw bytes; the name follows directly behind it.
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                // A length of 0 means that no name follows. Otherwise the name ends with a zero
                // byte, so it can be compared as a C string despite its padding.
                if (event.len > 0 && m_name == name) {
                    ++m_count;
                }
                // The length includes the padding, so this step lands exactly on the next header.
                at += ssize_t(sizeof event) + ssize_t(event.len);
            }
        }
        // Events that were read are gone from the queue, so the total is kept in the member and a
        // later call adds to it.
        return m_count;
    }

  private:
    // The bare file name, as events report names relative to the watched folder.
    QByteArray m_name;
    int m_fd;
    int m_count = 0;
};

}  // namespace

// The fixtures are rebuilt by init() for every test and data row, while the Startup object exists
// only inside run(). Tests may call run() more than once to see how a later start behaves on what
// the earlier one stored.
class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunWalksThroughEveryDialog();
    void cancelOnTheFirstBoxEndsWithoutSettings_data();
    void cancelOnTheFirstBoxEndsWithoutSettings();
    void abandonInADialogPutsTheSettingsBack();
    void abandonAfterStartupDoesNothing();
    void emptyEmailerForcesOnlyTransferOptions();
    void defaultsAreWrittenBack();
    void defaultsAreStoredInOneReplace();
    void loadErrorNamesTheStage_data();
    void loadErrorNamesTheStage();
    void windowPlacement_data();
    void windowPlacement();
    void viaCryptMenuAndValuesAgree_data();
    void viaCryptMenuAndValuesAgree();
    void addressBookHeaderAndSignatureAreRead();
    void splashWaitKeepsEventsFlowing();
    void smtpLogIsEmptiedAtStart();
    void leftoverPlaintextIsWiped();

  private:
    QString home(const QString& name) const { return joinPath(m_temp->path(), name); }
    // Reads from the disk and not from the state, so it shows what was really stored.
    QString setting(const char* section, const char* key) const {
        return ProfileFile::readString(m_state->SettingsFilePath, QLatin1String(section),
                                       QLatin1String(key));
    }
    void writeSettings(const QByteArray& ini) { writeFile(m_state->SettingsFilePath, ini); }
    bool run(double splashSeconds = 0);
    // The replaces of the settings file in a run that starts from these settings.
    int replacesInARunFrom(const QByteArray& ini);
    // The start-up of the current run(), for a dialog that abandons it.
    Startup* m_startup = nullptr;
    // Taken in run() before its own late Abandon(), since the Startup object is gone when the test
    // looks.
    bool m_lastRunAbandoned = false;

    // The folder and the state are declared before the objects that use them, so they are
    // destroyed after them.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PlainMessage> m_message;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ScriptedStartupDialogs> m_dialogs;
    RecordingWindow m_window;
};

void TestStartup::initTestCase() {
    // The key listing runs the launcher directly, as on a system without a command interpreter.
    qunsetenv("COMSPEC");
    // Keeps a PGPPATH of the machine from ending up in the settings under test.
    qputenv("PGPPATH", QByteArray());
}

// Leaves a seeded folder without a settings file, so a test that writes none gets a first run.
void TestStartup::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // The test environment must provide this variable; the check below stops with a clear message
    // if the data files are not found.
    const QString shipped =
        joinPath(qEnvironmentVariable("NIMBREL_SOURCE_DIR"), QStringLiteral("data"));
    QVERIFY2(QFileInfo::exists(joinPath(shipped, QStringLiteral("CPMAILERS.TXT"))),
             "the shipped data files must be found");
    SeedProgramDirectory(m_temp->path(), shipped);

    // A stand-in PGP launcher that prints a one-key listing.
    QDir().mkpath(home(QStringLiteral("pgp")));
    const QString launcher = home(QStringLiteral("pgp/nmpgp.pif"));
    // The script appends its arguments to a file named args beside itself and prints the listing.
    // As it appends, a second call would show up as a second line.
    writeFile(launcher,
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/args\"\n"
              "printf 'pub  1024/0A1B2C3D 2026/01/01 Start Test <start@example.net>\\n'\n");
    // A newly written file is not executable; the other permissions are kept.
    QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner);

    m_state = std::make_unique<AppState>();
    m_state->ProgramDirectory = m_temp->path();
    m_state->SettingsFilePath = home(QStringLiteral("NIMBREL.INI"));
    m_message = std::make_unique<PlainMessage>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_settings = std::make_unique<SettingsStore>(*m_state, *m_prompts);
    m_dialogs = std::make_unique<ScriptedStartupDialogs>();
    // Assigned and not reallocated, which puts the position and size back to their starting
    // values.
    m_window = RecordingWindow();

    // Keeps the fields as the dialog opened them next to the edited ones, because
    // ApplyPgpOptions() takes both. Its third argument is true when the dialog was forced, that
    // is, offered no Cancel.
    m_dialogs->onPgpOptions = [this](bool cancelEnabled) {
        const PgpOptionsFields opening = PgpOptionsOnOpening(*m_state);
        PgpOptionsFields fields = opening;
        fields.pgpPath = home(QStringLiteral("pgp"));
        fields.userId = QStringLiteral("Start Test");
        ApplyPgpOptions(fields, opening, !cancelEnabled, *m_state, *m_settings, *m_message);
    };
    m_dialogs->onTransferOptions = [this] {
        TransferOptionsFields fields = TransferOptionsOnOpening(*m_state);
        // Once a title is stored, the next start no longer forces this dialog.
        fields.windowTitle = QStringLiteral("Compose: (no subject)");
        // Six entries for the six header rows; an empty one leaves its row hidden, so rows 1, 2
        // and 4 are shown.
        fields.headers = {QStringLiteral("To:"),
                          QStringLiteral("Subject:"),
                          QString(),
                          QStringLiteral("Cc:"),
                          QString(),
                          QString()};
        ApplyTransferOptions(fields, *m_state, *m_settings, *m_message);
    };
    m_dialogs->onOptions = [this] {
        MailOptionsFields fields = MailOptionsOnOpening(*m_state);
        fields.emailAddress = QStringLiteral("me@example.org");
        fields.serverName = QStringLiteral("127.0.0.1");
        ApplyMailOptions(fields, *m_state, *m_settings);
    };
}

// Deletes the folder with everything the test wrote. The other fixtures stay until init() replaces
// them.
void TestStartup::cleanup() {
    m_temp.reset();
}

// Returns what Startup::Run() returns: true when start-up got to its end. The objects handed to it
// are locals declared before it, so they outlive it. The message, state and settings are the
// fixtures, and a second call continues from them.
bool TestStartup::run(double splashSeconds) {
    ScriptedEngineDialogs engineDialogs(*m_state);
    MemoryClipboard clipboard;
    SystemChildProcessRunner children;
    PgpDriver pgp(*m_state, *m_message, engineDialogs, *m_prompts, clipboard, children);
    MenuSettings menuSettings(*m_state, *m_message, *m_settings, *m_prompts);
    SmtpClient smtp(*m_state, *m_message, *m_prompts);
    Startup startup({*m_state, *m_message, m_window, *m_settings, menuSettings, pgp, smtp,
                     *m_prompts, *m_dialogs},
                    splashSeconds);
    // Set before Run(), because a dialog callback may call Abandon() through it while Run() is
    // still going on.
    m_startup = &startup;
    const bool finished = startup.Run();
    // Read before the Abandon() below, so it tells only what happened during the run.
    m_lastRunAbandoned = startup.abandoned();
    startup.Abandon();  // too late: changes nothing
    // The object ends with this function, so the pointer must not survive it.
    m_startup = nullptr;
    return finished;
}

// Starts without a settings file, so the introductory box and all three forced dialogs appear,
// none with Cancel. The load step follows and uses what they stored.
void TestStartup::firstRunWalksThroughEveryDialog() {
    QVERIFY(run());

    QCOMPARE(
        m_dialogs->events,
        QStringList({QStringLiteral("splash shown"), QStringLiteral("splash hidden"),
                     QStringLiteral("Form6 without Cancel"), QStringLiteral("Form5 without Cancel"),
                     QStringLiteral("Form7 without Cancel"), QStringLiteral("splash closed")}));
    QCOMPARE(m_prompts->records.size(), 1);
    const ScriptedPrompts::Record& box = m_prompts->records.first();
    QCOMPARE(box.text, QStringLiteral("Nimbrel needs to be configured.  You won't need to go "
                                      "through these steps the next time you run Nimbrel."));
    QCOMPARE(box.title, QStringLiteral("Nimbrel"));
    QCOMPARE(box.icon, PromptIcon::Information);

    // The key listing went into PUBKEYS.OUT through the launcher's -kv.
    QCOMPARE(QString::fromUtf8(readFile(home(QStringLiteral("PUBKEYS.OUT")))), KeyListing);
    // One line of arguments also means that the launcher was called just once.
    QCOMPARE(readFile(home(QStringLiteral("pgp/args"))).trimmed(), QByteArray("-kv"));

    // The state holds the user ID in quotes, the settings file the bare text.
    QCOMPARE(m_state->OwnKeyId, QStringLiteral("\"Start Test\""));
    QCOMPARE(setting("PGP Info", "KeyID"), QStringLiteral("Start Test"));
    QCOMPARE(m_state->ServerName, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_state->EmailAddress, QStringLiteral("me@example.org"));
    // The header rows chosen in the transfer options.
    const QList<std::pair<QString, bool>> rows = {{QStringLiteral("To:"), true},
                                                  {QStringLiteral("Subject:"), true},
                                                  {QString(), false},
                                                  {QStringLiteral("Cc:"), true},
                                                  {QString(), false},
                                                  {QString(), false}};
    // Header rows count from 1 and the list from 0. The caption is compared only for rows that are
    // shown.
    for (int row = 1; row <= 6; ++row) {
        QCOMPARE(m_message->headerVisible(row), rows.at(row - 1).second);
        if (rows.at(row - 1).second) {
            QCOMPARE(m_message->headerCaption(row), rows.at(row - 1).first);
        }
    }
    QVERIFY(m_message->selectorItems().size() > 1);
}

// The marker is the text readFile() returns for a missing file, so the same value serves as the
// starting point and as the expected end.
void TestStartup::cancelOnTheFirstBoxEndsWithoutSettings_data() {
    QTest::addColumn<QByteArray>("before");  // "<missing>": no settings file
    QTest::newRow("no settings file") << QByteArray("<missing>");
    // PGPPATH would be written back into the empty "PGPPath" before the first box.
    QTest::newRow("settings without a user ID") << QByteArray("[PGP Info]\nPGPPath=\n");
}

void TestStartup::cancelOnTheFirstBoxEndsWithoutSettings() {
    QFETCH(QByteArray, before);
    if (before != "<missing>") {
        writeSettings(before);
    }
    // Gives start-up a value it could write into the settings, so the comparison with the earlier
    // content can show that it did not.
    qputenv("PGPPATH", home(QStringLiteral("pgp")).toLocal8Bit());
    m_prompts->messageAnswers.enqueue(PromptAnswer::Cancel);
    const bool finished = run();
    // Emptied before the checks, since a failing check leaves the function at once and later tests
    // would inherit the path.
    qputenv("PGPPATH", QByteArray());

    QVERIFY(!finished);
    QVERIFY(m_lastRunAbandoned);
    QCOMPARE(m_prompts->records.size(), 1);
    QCOMPARE(m_prompts->records.first().buttons, PromptButtons::OkCancel);
    // The splash is hidden once for the box and once more when start-up ends; no dialog opens in
    // between.
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("splash hidden"),
                          QStringLiteral("splash hidden")}));
    QCOMPARE(readFile(m_state->SettingsFilePath), before);
    QVERIFY(!QFile::exists(home(QStringLiteral("PUBKEYS.OUT"))));
}

// A headless run takes its picture while the first run waits in the PGP options and abandons
// start-up there: the dialog is closed, nothing after it runs, and what it wrote is undone.
void TestStartup::abandonInADialogPutsTheSettingsBack() {
    // A copy is needed, as the member is overwritten on the next line while the new callback still
    // calls the old one.
    const auto confirm = m_dialogs->onPgpOptions;
    m_dialogs->onPgpOptions = [this, confirm](bool cancelEnabled) {
        confirm(cancelEnabled);
        // Shows that the dialog had already stored something; otherwise the missing file at the
        // end would prove nothing about undoing it.
        QVERIFY(!setting("PGP Info", "KeyID").isEmpty());
        m_startup->Abandon();
    };
    QVERIFY(!run());
    QVERIFY(m_lastRunAbandoned);
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("splash hidden"),
                          QStringLiteral("Form6 without Cancel"), QStringLiteral("windows closed"),
                          QStringLiteral("splash hidden")}));
    // There was no settings file before the run, so putting the settings back means that none is
    // left.
    QVERIFY(!QFile::exists(m_state->SettingsFilePath));
    QVERIFY(!QFile::exists(home(QStringLiteral("PUBKEYS.OUT"))));
    // No load error was reported for it.
    QCOMPARE(m_prompts->records.size(), 1);
}

// The late call is the Abandon() that run() makes after Run() has returned. A user ID and a mailer
// title are enough for a start that asks nothing.
void TestStartup::abandonAfterStartupDoesNothing() {
    writeSettings("[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n");
    QVERIFY(run());
    QVERIFY(!m_lastRunAbandoned);
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("splash closed")}));
    // A default written during start-up is still there, so the late call did not put the old
    // settings back.
    QVERIFY(readFile(m_state->SettingsFilePath).contains("PGPTempFile=nimbrel"));
}

// With a user ID but no mailer title only the middle dialog is forced, and neither the
// introductory box nor a key listing is needed.
void TestStartup::emptyEmailerForcesOnlyTransferOptions() {
    writeSettings("[PGP Info]\nKeyID=Start Test\nPGPPath=/opt/pgp\n[Mailer Info]\nEmailer=\n");
    QVERIFY(run());
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("Form5 without Cancel"),
                          QStringLiteral("splash closed")}));
    QVERIFY(m_prompts->records.isEmpty());
    QVERIFY(!QFile::exists(home(QStringLiteral("PUBKEYS.OUT"))));
    QCOMPARE(m_state->OwnKeyId, QStringLiteral("\"Start Test\""));
    QCOMPARE(m_state->MailerWindowTitle, QStringLiteral("Compose: (no subject)"));
    // Not a first run: the empty address book is written back rather than asked for.
    QVERIFY(readFile(m_state->SettingsFilePath).contains("AddressBook=\n"));

    // The next start, with a title stored, asks for nothing.
    m_dialogs->events.clear();
    // Uses the file and state the first run left, so it shows that the answer was stored and not
    // merely kept in memory.
    QVERIFY(run());
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("splash closed")}));
}

// Mixes stored values with missing ones. The stored ones must survive as they are, the missing
// ones must appear in the file, and the state must agree with both.
void TestStartup::defaultsAreWrittenBack() {
    qputenv("PGPPATH", home(QStringLiteral("pgp")).toLocal8Bit());
    writeSettings(
        "[PGP Info]\nKeyID=Start Test\nViaCrypt=false\n[Mailer Info]\nEmailer=Compose\n"
        "Header1=To:\n[Options]\nServerDelay=0.5s\nSMTPLog=\n");
    QVERIFY(run());
    qputenv("PGPPATH", QByteArray());

    // Header1 and ServerDelay were in the file already; the others are filled in, with PGPPath
    // coming from the environment.
    const QList<std::tuple<const char*, const char*, QString>> written = {
        {"PGP Info", "PGPPath", home(QStringLiteral("pgp"))},
        {"PGP Info", "PGPTempFile", QStringLiteral("nimbrel")},
        {"Mailer Info", "Header1", QStringLiteral("To:")},
        {"Options", "ServerDelay", QStringLiteral("0.5s")},
        {"Web Info", "BrowserPath", QStringLiteral("c:\\netscape\\netscape.exe")},
        {"Web Info", "BrowserString", QStringLiteral("Netscape - [")},
        {"Web Info", "URLStart", QStringLiteral("^l")},
        {"Web Info", "URLEnd", QStringLiteral("~")},
    };
    for (const auto& [section, key, value] : written) {
        QCOMPARE(setting(section, key), value);
    }
    const QByteArray ini = readFile(m_state->SettingsFilePath);
    // Looks at the raw text, where a key written with nothing behind it can be seen as a line of
    // its own.
    for (const char* empty : {"Header2=\n", "Header6=\n", "AddressBook=\n"}) {
        QVERIFY2(ini.contains(empty), empty);
    }
    QCOMPARE(m_state->PgpPath, home(QStringLiteral("pgp")));
    // The trailing "s" is ignored when the number is read, while the file keeps "0.5s".
    QCOMPARE(m_state->ServerDelay, 0.5);
    QCOMPARE(m_state->SmtpLogOn, 0);
    QCOMPARE(m_state->UrlEnd, QStringLiteral("~"));

    // A stored "ServerDelay" of "" becomes "2".
    writeSettings("[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n");
    QVERIFY(run());
    QCOMPARE(setting("Options", "ServerDelay"), QStringLiteral("2"));
    // The state still held 0.5 from the first run, so the default must replace it there too.
    QCOMPARE(m_state->ServerDelay, 2.0);
}

// Returns -2 when start-up did not finish and -1 when the folder could not be watched. A test
// never expects either, so both fail its comparison.
int TestStartup::replacesInARunFrom(const QByteArray& ini) {
    writeSettings(ini);
    // Created after the settings are written; otherwise the test's own creation of the file would
    // be counted.
    ReplaceCounter counter(m_state->SettingsFilePath);
    if (!run()) {
        return -2;
    }
    return counter.count();
}

// However many defaults start-up writes back, and however large the file, it is replaced once;
// a file that needs none is not replaced at all.
void TestStartup::defaultsAreStoredInOneReplace() {
    const QByteArray sparse = "[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n";
    QCOMPARE(replacesInARunFrom(sparse), 1);
    // The filled file becomes the input of the next step, where nothing is missing and the
    // expected count is 0.
    const QByteArray complete = readFile(m_state->SettingsFilePath);
    QVERIFY(complete.contains("URLEnd=~\n"));
    QVERIFY(complete.count('\n') > sparse.count('\n') + 10);  // many defaults, one replace

    QCOMPARE(replacesInARunFrom(complete), 0);
    // Works on a copy, because replace() changes the array it is called on. One missing key costs
    // one replace, and the file must then be identical again, with the key back in its place.
    QCOMPARE(replacesInARunFrom(QByteArray(complete).replace("URLEnd=~\n", "")), 1);
    QCOMPARE(readFile(m_state->SettingsFilePath), complete);

    // Other programs' sections of many megabytes come first and stay as they were.
    QByteArray others;
    // Adds sections until they reach 8 MiB. Each has 40 keys and about 1160 bytes, which makes a
    // little over 7000 sections.
    for (int section = 0; others.size() < qsizetype{8} * 1024 * 1024; ++section) {
        others += "[Other " + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 40; ++key) {
            others += "Key" + QByteArray::number(key) + "=a value of some length\n";
        }
    }
    QCOMPARE(replacesInARunFrom(others + sparse), 1);
    const QByteArray large = readFile(m_state->SettingsFilePath);
    QVERIFY(large.startsWith(others));
    // Behind the foreign sections the result must equal the small file, so their size changes
    // nothing in what is written.
    QCOMPARE(large.mid(others.size()), complete);
}

// An empty first column means that no data file is removed; that row fails through an address book
// path that does not exist.
void TestStartup::loadErrorNamesTheStage_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QByteArray>("addressBook");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("remailer list") << QStringLiteral("CPMAILERS.TXT") << QByteArray()
                                   << QStringLiteral(
                                          "Couldn't load CPMAILER.TXT.  Is it in the "
                                          "same directory as Nimbrel?");
    QTest::newRow("capabilities") << QStringLiteral("RMINFO.TXT") << QByteArray()
                                  << QStringLiteral(
                                         "Couldn't load RMINFO.TXT.  Is it in the same "
                                         "directory as Nimbrel?");
    QTest::newRow("address book") << QString() << QByteArray("/nonexistent/addresses.txt")
                                  << QStringLiteral("Couldn't load the address book.");
}

void TestStartup::loadErrorNamesTheStage() {
    QFETCH(QString, missing);
    QFETCH(QByteArray, addressBook);
    QFETCH(QString, sentence);
    if (!missing.isEmpty()) {
        QVERIFY(QFile::remove(home(missing)));
    }
    // The two headers and PGPSelf are stored so that there is something to restore. The checks
    // below would pass by themselves if the file asked for neither.
    writeSettings(
        "[PGP Info]\nKeyID=Start Test\nPGPSelf=true\n[Mailer Info]\nEmailer=Compose\n"
        "Header1=To:\nHeader2=Subject:\n[Options]\nAddressBook=" +
        addressBook + "\n");

    QVERIFY(!run());

    QCOMPARE(m_prompts->records.size(), 1);
    const ScriptedPrompts::Record& box = m_prompts->records.first();
    QVERIFY2(box.text.endsWith(QStringLiteral(" error in the load routine.  ") + sentence),
             qPrintable(box.text));
    // The strict comparison demands some text before the fixed part, so the cause of the error has
    // to be named.
    QVERIFY(box.text.size() > (QStringLiteral(" error in the load routine.  ") + sentence).size());
    QCOMPARE(box.title, QStringLiteral("Nimbrel"));
    QCOMPARE(box.icon, PromptIcon::None);
    QCOMPARE(box.buttons, PromptButtons::Ok);
    // The splash is hidden so that the box can be seen, but never reported as closed, because
    // start-up ends there.
    QCOMPARE(m_dialogs->events,
             QStringList({QStringLiteral("splash shown"), QStringLiteral("splash hidden")}));
    // The rest of the load step did not run: header rows hidden, menu options not restored.
    for (int row = 1; row <= 6; ++row) {
        QVERIFY(!m_message->headerVisible(row));
    }
    QVERIFY(!m_message->isChecked(QStringLiteral("PGPSelf")));
    // Checked only for this row: without the capabilities the selector must stay empty.
    if (missing == QLatin1String("RMINFO.TXT")) {
        QVERIFY(m_message->selectorItems().isEmpty());
    }
}

// The design size is the lower limit for width and height separately, so 9000 by 6345 stays as
// stored while 6000 by 5000 grows to 8760 by 6345. Missing positions become 0.
void TestStartup::windowPlacement_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QList<int>>("placed");  // top, left, width, height
    QTest::newRow("nothing stored") << QByteArray() << QList<int>{0, 0, DesignWidth, DesignHeight};
    QTest::newRow("smaller than design")
        << QByteArray("Top=300\nLeft=450\nWidth=6000\nHeight=5000\n")
        << QList<int>{300, 450, DesignWidth, DesignHeight};
    QTest::newRow("larger than design") << QByteArray("Top=15\nLeft=30\nWidth=12000\nHeight=9000\n")
                                        << QList<int>{15, 30, 12000, 9000};
    QTest::newRow("only wider") << QByteArray("Width=9000\nHeight=6345\n")
                                << QList<int>{0, 0, 9000, DesignHeight};
    // Values beyond any screen are held to a size the window can still be put on the screen
    // from, rather than overflowing.
    QTest::newRow("beyond any screen")
        << QByteArray("Top=99999999999\nLeft=-99999999999\nWidth=99999999\nHeight=99999999999\n")
        << QList<int>{1000000, -1000000, 1000000, 1000000};
}

void TestStartup::windowPlacement() {
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, placed);
    // The stored lines follow the [Settings] heading directly, so they belong to that section; in
    // the first row it is simply empty.
    writeSettings("[Settings]\n" + stored +
                  "[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n");
    QVERIFY(run());
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments. In the last row the values are held to 1000000 either way, whether they fit an
    // int, like 99999999, or not, like 99999999999.
    QCOMPARE((QList<int>{m_window.top, m_window.left, m_window.width, m_window.height}), placed);
}

// ViaCrypt on greys the items and gives window style 1 with nmpgp.pif; off, the items follow the
// settings and style 2 goes with nmpgpx.pif.
void TestStartup::viaCryptMenuAndValuesAgree_data() {
    QTest::addColumn<QByteArray>("viaCrypt");
    QTest::addColumn<bool>("itemsEnabled");
    QTest::addColumn<int>("windowStyle");
    QTest::addColumn<QString>("pifName");
    QTest::newRow("ViaCrypt") << QByteArray("true") << false << 1 << QStringLiteral("nmpgp.pif");
    QTest::newRow("DOS PGP") << QByteArray("false") << true << 2 << QStringLiteral("nmpgpx.pif");
}

// The stored "Run PGP minimized" and "Auto-close PGP" must not stay in force behind greyed,
// unchecked items when ViaCrypt is in use.
void TestStartup::viaCryptMenuAndValuesAgree() {
    QFETCH(QByteArray, viaCrypt);
    QFETCH(bool, itemsEnabled);
    QFETCH(int, windowStyle);
    QFETCH(QString, pifName);
    // Both options are stored as true in both rows, so a difference in the result can come only
    // from the ViaCrypt value.
    writeSettings("[PGP Info]\nKeyID=Start Test\nViaCrypt=" + viaCrypt +
                  "\nPGPMin=true\nPGPClose=true\n[Mailer Info]\nEmailer=Compose\n");
    QVERIFY(run());
    for (const QString& item : {QStringLiteral("PGPMin"), QStringLiteral("PGPClose")}) {
        QCOMPARE(m_message->isEnabled(item), itemsEnabled);
        // The same expectation serves both checks: an enabled item shows the stored true, a
        // disabled one must be unchecked.
        QCOMPARE(m_message->isChecked(item), itemsEnabled);
    }
    QCOMPARE(m_state->PgpWindowStyle, windowStyle);
    QCOMPARE(m_state->PifName, pifName);
}

void TestStartup::addressBookHeaderAndSignatureAreRead() {
    const QString book = home(QStringLiteral("addresses.txt"));
    // Mixes CRLF and LF breaks, an empty line and a last line without a break. Four entries must
    // result, the empty line among them.
    writeFile(book, "alice@example.net\r\nbob@example.org\n\ncarol@example.com");
    writeFile(home(QStringLiteral("HEADER.TXT")), "Organization: none\r\n");
    writeFile(home(QStringLiteral("SIG.TXT")), "");  // present but empty
    writeSettings(
        "[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n[Options]\n"
        "AddressBook=" +
        book.toLocal8Bit() + "\n");
    // An empty signature file must clear this text, not leave the earlier one in place.
    m_state->SignatureText = QStringLiteral("stale");
    QVERIFY(run());
    QCOMPARE(m_message->addressBookItems(),
             QStringList({QStringLiteral("alice@example.net"), QStringLiteral("bob@example.org"),
                          QString(), QStringLiteral("carol@example.com")}));
    // The header keeps its line break, unlike the address book lines, which are split at theirs.
    QCOMPARE(m_state->HeaderText, QStringLiteral("Organization: none\r\n"));
    QCOMPARE(m_state->SignatureText, QString());
    // News routes as start-up leaves them before the menu options are restored.
    QVERIFY(m_message->isVisible(QStringLiteral("USENETGate")));
    QVERIFY(!m_message->isVisible(QStringLiteral("USENETXAnon")));
    QVERIFY(!m_message->isVisible(QStringLiteral("UseNetAnonSend")));
}

// PGPTempFile names the group of files. The bare name and .out hold plain text and must go, while
// .asc must stay.
void TestStartup::leftoverPlaintextIsWiped() {
    const QString pgpFolder = home(QStringLiteral("pgp"));
    writeSettings("[PGP Info]\nKeyID=Start Test\nPGPPath=" + pgpFolder.toLocal8Bit() +
                  "\nPGPTempFile=left\n[Mailer Info]\nEmailer=Compose\n");
    // What a program killed in the middle of a run leaves: the message and a decrypted text.
    writeFile(joinPath(pgpFolder, QStringLiteral("left.out")), "the plaintext\r\n");
    writeFile(joinPath(pgpFolder, QStringLiteral("left")), "decrypted\n");
    writeFile(joinPath(pgpFolder, QStringLiteral("left.asc")), "armour is no secret\n");
    QVERIFY(run());
    QVERIFY(!QFile::exists(joinPath(pgpFolder, QStringLiteral("left.out"))));
    QVERIFY(!QFile::exists(joinPath(pgpFolder, QStringLiteral("left"))));
    QVERIFY(QFile::exists(joinPath(pgpFolder, QStringLiteral("left.asc"))));
    QCOMPARE(m_message->statusText(),
             QStringLiteral("Plaintext left by an earlier PGP run was wiped."));

    // Nothing left: nothing said.
    m_message = std::make_unique<PlainMessage>();
    QVERIFY(run());
    QVERIFY(m_message->statusText() != u"Plaintext left by an earlier PGP run was wiped."_s);
}

// A timer fires only while events are processed, so its ticks show that the wait does not block
// the program.
void TestStartup::splashWaitKeepsEventsFlowing() {
    writeSettings("[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n");
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run(0.3));
    // Leaves 10 ms below the requested 300 for the rounding of timers.
    QVERIFY(clock.elapsed() >= 290);
    // About 15 ticks fit into 0.3 seconds at 20 ms each; a third of that is enough, so a busy
    // machine does not fail the test.
    QVERIFY(ticks >= 5);
}

void TestStartup::smtpLogIsEmptiedAtStart() {
    const QString log = home(QStringLiteral("smtplog.txt"));
    writeFile(log, "NM says: HELO old session\r\n");
    writeSettings(
        "[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n[Options]\n"
        "SMTPLog=yes\n");
    QVERIFY(run());
    QCOMPARE(m_state->SmtpLogOn, 1);
    // An empty result means that the file still exists, since readFile() returns its marker for a
    // missing one.
    QCOMPARE(readFile(log), QByteArray());

    // Without the key the old log stays as it was.
    writeFile(log, "kept\r\n");
    writeSettings("[PGP Info]\nKeyID=Start Test\n[Mailer Info]\nEmailer=Compose\n");
    QVERIFY(run());
    // The state is the one from the first run, where this was 1, so a missing key must actively
    // switch logging off.
    QCOMPARE(m_state->SmtpLogOn, 0);
    QCOMPARE(readFile(log), QByteArray("kept\r\n"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
