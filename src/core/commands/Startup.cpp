/*
 * Runs the program's start-up in a fixed order: splash, start values, settings, data files, menu
 * layout. Settings pass through readKey, which fills in defaults and copies values into AppState
 * for later steps. Those defaults are written while the store holds its writes, and the hold is
 * lifted around the configuration dialogs. Abandon only sets a flag and closes windows; the steps
 * notice it at stopIfAbandoned and unwind by exception to runSteps, which puts the settings file
 * back. Other failures end in a message chosen by the load stage reached.
 */
#include "core/commands/Startup.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <exception>
#include <functional>

#include "core/commands/MenuSettings.h"
#include "core/commands/StartupDialogs.h"
#include "core/mail/HeaderLabels.h"
#include "core/mail/SmtpClient.h"
#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpFiles.h"
#include "core/pgp/PgpOptions.h"
#include "core/remailers/RemailerList.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/BodyText.h"
#include "core/text/TextHelpers.h"
#include "core/web/WebPages.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

namespace Section = SettingsSection;

// Any failure to open becomes a RuntimeFailure, which runSteps turns into the load error message.
// Callers with an optional file test FileExists first.
QString readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw RuntimeFailure(QStringLiteral("File not found"));
    }
    return QString::fromLocal8Bit(file.readAll());
}

// The lines of a text file in file order; CRLF, LF and CR all end a line, and a break at the
// very end makes no extra empty line.
QStringList readLines(const QString& path) {
    // split returns at least one element even for an empty text, so last() is valid. "a\r\nb\r\n"
    // gives "a", "b", "" and, after the removal, two lines; an empty file gives none.
    QStringList lines = crlfToDocument(readWholeFile(path)).split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

const QString LeftoverWipedNotice =
    QStringLiteral("Plaintext left by an earlier PGP run was wiped.");

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Thrown through the remaining steps when start-up is abandoned; never reported.
struct StartupAbandoned {};

// Keeps "no file" (nullopt) apart from "empty file" (an empty array); restoreSettingsFile treats
// the two differently.
std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

Startup::Startup(const StartupServices& services, double splashSeconds)
    : m_services(services), m_splashSeconds(splashSeconds) {}

bool Startup::Run() {
    m_running = true;
    m_abandoned = false;
    // Taken before any step can write a default, so it is the state to return to when start-up is
    // abandoned.
    m_settingsBefore = fileBytes(m_services.state.SettingsFilePath);
    const bool finished = runSteps();
    m_running = false;
    // An Abandon accepted after the last stopIfAbandoned no longer throws, so the flag is tested
    // once more.
    return finished && !m_abandoned;
}

// Meant to be called while a step of Run is waiting in a window: it unwinds nothing itself, and
// the step stops at its next stopIfAbandoned. Outside a run, or the second time, it does nothing.
void Startup::Abandon() {
    if (!m_running || m_abandoned) {
        return;
    }
    // Set before the windows close, so that the step resuming behind a closed window already finds
    // it.
    m_abandoned = true;
    m_services.dialogs.closeForcedWindows();
}

void Startup::stopIfAbandoned() const {
    if (m_abandoned) {
        throw StartupAbandoned{};
    }
}

void Startup::restoreSettingsFile() {
    const QString& path = m_services.state.SettingsFilePath;
    // There was no file to begin with, so one created by this run is removed again.
    if (!m_settingsBefore) {
        QFile::remove(path);
        return;
    }
    // Unchanged contents are not rewritten. A file that has vanished meanwhile compares as
    // nullopt, differs, and is written again.
    if (fileBytes(path) == m_settingsBefore) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a failed
    // write leaves the present file whole.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(*m_settingsBefore);
        file.commit();
    }
}

bool Startup::runSteps() {
    m_services.dialogs.showSplash();
    // The deadline starts here but is waited for in finishLayout, so loading time counts towards
    // it: with 1.5 seconds of splash and 400 ms of loading, about 1100 ms remain to wait.
    m_splashUntil =
        QDeadlineTimer(std::chrono::milliseconds(qint64(m_splashSeconds * 1000)), Qt::PreciseTimer);
    // Both fields are reset on each run: the stage selects the sentence in reportLoadError, and
    // m_firstRun decides in readOptions whether the options dialog opens.
    m_loadStage = 1;
    m_firstRun = 0;
    setStartValues();
    // The defaults written back below reach the file in one replace, however many there are
    // and however large the file; a window opened on the way stores what it was told at once.
    m_services.settings.HoldWrites();
    try {
        readWindowPlacement();
        readPgpInfo();
        if (m_services.state.OwnKeyId.isEmpty()) {
            withWindowsOpen([this] { configureFirstRun(); });
        } else {
            // The quotes go on the value in memory only; nothing here writes it back to the
            // settings.
            m_services.state.OwnKeyId = quoted(m_services.state.OwnKeyId);
        }
        readMailerInfo();
        readOptions();
        readNymTempFileAndWebInfo();
        readDataFiles();
        m_services.settings.CommitWrites();
        finishLayout();
        // A run the program did not see to its end may have left the message's plaintext.
        if (wipeLeftoverPlaintext(m_services.state)) {
            m_services.message.setStatusText(LeftoverWipedNotice);
        }
        // Catches an Abandon that came during the later steps, which have no check of their own.
        stopIfAbandoned();
    } catch (const StartupAbandoned&) {
        // The held writes must go out before the file is restored; committed later, they would
        // bring this run's defaults back.
        m_services.settings.CommitWrites();
        m_services.dialogs.hideSplash();
        restoreSettingsFile();
        return false;
    } catch (const RuntimeFailure& failure) {
        m_services.settings.CommitWrites();
        reportLoadError(failure.description());
        return false;
    } catch (const std::exception& failure) {
        m_services.settings.CommitWrites();
        reportLoadError(QString::fromLocal8Bit(failure.what()));
        return false;
    }
    m_services.dialogs.closeSplash();
    return true;
}

// These are the "off" values. LoadMenuSettings mostly assigns a field only when its stored flag is
// on, so without them a fresh run would start with undefined choices.
void Startup::setStartValues() {
    AppState& state = m_services.state;
    state.ObscurityOn = 0;
    state.RemailerType = CypherpunkType;
    state.NewsPostType = NewsNone;
    state.PifName = QStringLiteral("nmpgp.pif");
    state.PgpWindowStyle = 1;
    state.SettingsFileName = QStringLiteral("NIMBREL.INI");
    state.Cutmarks.clear();
    state.LatentTime.clear();
    state.SmtpLogOn = 0;
    state.ReplyWatchdogSeconds = 65;
}

QString Startup::readKey(QLatin1String section, QLatin1String key) {
    // An empty value counts as missing. Keys whose default comes from the first-run dialog are
    // returned empty, so that the caller can open the window that asks for them.
    QString value = m_services.settings.ReadSetting(section, key);
    const SettingKey* row = FindSettingKey(section, key);
    // The row is dereferenced below, so every key read here must be in the settings table.
    Q_ASSERT(row);
    if (value.isEmpty() && row->writtenBack && row->defaultKind != SettingDefault::FirstRunDialog) {
        value = StartupDefault(*row);
        m_services.settings.WriteSetting(section, key, value);
    }
    // The row names the AppState member that shadows the key. It receives the value after the
    // default has been applied, so state and file agree.
    if (row->mirror) {
        m_services.state.*(row->mirror) = value;
    }
    return value;
}

void Startup::readWindowPlacement() {
    StartupWindow& window = m_services.window;
    // A hand-edited or damaged value must neither overflow nor place the window somewhere no
    // screen reaches; the window puts what is left on the screen.
    constexpr double LargestPlacementTwips = 1'000'000;
    auto number = [&](const char* key) {
        const double stored = LeadingNumber(readKey(Section::Window, QLatin1String(key)));
        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined. A stored 5000000000 becomes 1000000.
        return static_cast<int>(std::clamp(stored, -LargestPlacementTwips, LargestPlacementTwips));
    };
    window.setTopLeftTwips(number("Top"), number("Left"));
    // The stored size can only enlarge the window: an empty or damaged entry that reads as 0 keeps
    // the present width, and the height follows the same rule.
    if (const int width = number("Width"); width > window.widthTwips()) {
        window.setWidthTwips(width);
    }
    if (const int height = number("Height"); height > window.heightTwips()) {
        window.setHeightTwips(height);
    }
}

void Startup::readPgpInfo() {
    readKey(Section::PgpInfo, QLatin1String("PGPPath"));
    readKey(Section::PgpInfo, QLatin1String("ViaCrypt"));
    readKey(Section::PgpInfo, QLatin1String("KeyID"));
}

// Lifts the hold while a window is open, so that what the window stores reaches the file at once,
// and resumes it afterwards. When show throws or the run is abandoned, the hold is not resumed, so
// the CommitWrites in the handlers of runSteps can run with nothing held.
void Startup::withWindowsOpen(const std::function<void()>& show) {
    m_services.settings.CommitWrites();
    show();
    stopIfAbandoned();
    m_services.settings.HoldWrites();
}

void Startup::configureFirstRun() {
    m_services.dialogs.hideSplash();
    // Cancel (or Escape) on this first box is the way out of a first run that was not wanted.
    const PromptAnswer answer = m_services.prompts.messageBox(
        QStringLiteral("Nimbrel needs to be configured.  You won't need to go through these "
                       "steps the next time you run Nimbrel."),
        programTitle(), PromptIcon::Information, PromptButtons::OkCancel);
    if (answer == PromptAnswer::Cancel) {
        // Set directly rather than through Abandon, as the box has already closed; the next line
        // throws.
        m_abandoned = true;
    }
    stopIfAbandoned();
    // Reached only after OK. readOptions relies on it to offer the options dialog in this run.
    m_firstRun = 1;
    // The PGPTempFile key is not read until readNymTempFileAndWebInfo, so a name is put in place
    // for the PGP steps that follow here.
    m_services.state.PgpTempFile = QStringLiteral("nimbrel");
    m_services.dialogs.showPgpOptions(false);
    stopIfAbandoned();
    m_services.pgp.RefreshKeyListFirstRun();
}

void Startup::readMailerInfo() {
    if (readKey(Section::MailerInfo, QLatin1String("Emailer")).isEmpty()) {
        // Without the mail program's window title the hand-over cannot work: asked on every
        // start until there is one.
        withWindowsOpen([this] { m_services.dialogs.showTransferOptions(false); });
    }
    for (const char* key : {"Header1", "Header2", "Header3", "Header4", "Header5", "Header6"}) {
        readKey(Section::MailerInfo, QLatin1String(key));
    }
    readKey(Section::MailerInfo, QLatin1String("tranScript"));
}

void Startup::readOptions() {
    AppState& state = m_services.state;
    // An empty address book path is legitimate. Only a first run asks for it; later runs write the
    // empty entry and go on, and readDataFiles then skips the address book.
    if (readKey(Section::Options, QLatin1String("AddressBook")).isEmpty()) {
        if (m_firstRun == 1) {
            withWindowsOpen([this] { m_services.dialogs.showOptions(false); });
        } else {
            m_services.settings.WriteSetting(Section::Options, QStringLiteral("AddressBook"),
                                             QString());
        }
    }
    for (const char* key : {"OS2", "EmailAddress", "RealName", "ServerName"}) {
        readKey(Section::Options, QLatin1String(key));
    }
    state.ServerDelay = LeadingNumber(readKey(Section::Options, QLatin1String("ServerDelay")));
    // Any text switches the log on; the content of the value is not looked at.
    if (!readKey(Section::Options, QLatin1String("SMTPLog")).isEmpty()) {
        state.SmtpLogOn = 1;
        m_services.smtp.openLog();
    }
    // The limits a random hop of a chain must meet.
    const auto limit = [this](const char* key) {
        return LeadingNumber(
            ReadSettingOrDefault(m_services.settings, Section::RemailerStats, QLatin1String(key)));
    };
    state.MinReliability = limit("MinReliability");
    state.MaxLatencyHours = limit("MaxLatency");
    readServerConnection();
}

// A port that is not a number from 1 to 65535 leaves the standard one.
void Startup::readServerConnection() {
    AppState& state = m_services.state;
    // The target is assigned only on success, so it must already hold the standard port. " 587 "
    // gives 587 after trimming, while "70000", "0" and "smtp" leave the target alone.
    const auto port = [this](const char* key, int& mirror) {
        bool ok = false;
        const int value = readKey(Section::Options, QLatin1String(key)).trimmed().toInt(&ok);
        if (ok && value > 0 && value <= 65535) {
            mirror = value;
        }
    };
    port("ServerPort", state.SmtpPort);
    readKey(Section::Options, QLatin1String("ServerSecurity"));
    readKey(Section::Options, QLatin1String("ServerUser"));
    readKey(Section::Options, QLatin1String("ProxyHost"));
    port("ProxyPort", state.ProxyPort);
    readKey(Section::Options, QLatin1String("ServerCAFile"));
}

void Startup::readNymTempFileAndWebInfo() {
    readKey(Section::NymServer, QLatin1String("nym"));
    readKey(Section::NymServer, QLatin1String("fullNym"));
    readKey(Section::PgpInfo, QLatin1String("PGPTempFile"));
    for (const char* key : {"BrowserPath", "BrowserString", "URLStart", "URLEnd"}) {
        readKey(Section::WebInfo, QLatin1String(key));
    }
}

void Startup::readDataFiles() {
    AppState& state = m_services.state;
    LoadRemailerList(state);
    // The stage moves on only after a load has returned, so an exception from LoadRemailerCaps
    // still finds 2 and names RMINFO.TXT.
    m_loadStage = 2;
    LoadRemailerCaps(state);
    m_loadStage = 3;
    // A path that is set must lead to a readable file: readLines throws otherwise and start-up
    // ends with the load error. HEADER.TXT and SIG.TXT may be absent.
    if (!state.AddressBookPath.isEmpty()) {
        for (const QString& address : readLines(state.AddressBookPath)) {
            m_services.message.addAddressBookItem(address);
        }
    }
    const QString headerFile = joinPath(state.ProgramDirectory, QStringLiteral("HEADER.TXT"));
    if (FileExists(headerFile)) {
        state.HeaderText = readWholeFile(headerFile);
    }
    const QString signatureFile = joinPath(state.ProgramDirectory, QStringLiteral("SIG.TXT"));
    if (FileExists(signatureFile)) {
        state.SignatureText = readWholeFile(signatureFile);
    }
}

void Startup::finishLayout() {
    MessageModel& message = m_services.message;
    // The default visibility comes before LoadMenuSettings, which may show a different route for
    // the stored type or news flag; set afterwards, it would undo that.
    message.setVisible(QStringLiteral("USENETGate"), true);
    message.setVisible(QStringLiteral("USENETXAnon"), false);
    message.setVisible(QStringLiteral("UseNetAnonSend"), false);
    m_services.menuSettings.LoadMenuSettings();
    waitUntil(m_splashUntil);
    ApplyHeaderLabels(message, m_services.state);
    ApplyViaCryptToPgpMenu(m_services.state, message);
    // The web menu is optional, and a null service skips it.
    if (m_services.webPages != nullptr) {
        m_services.webPages->LoadWebMenu();
    }
}

void Startup::reportLoadError(const QString& description) {
    QString sentence;
    switch (m_loadStage) {
        case 1:
            sentence = QStringLiteral("Couldn't load CPMAILER.TXT.") +
                       QStringLiteral("  Is it in the same directory as Nimbrel?");
            break;
        case 2:
            sentence = QStringLiteral("Couldn't load RMINFO.TXT.") +
                       QStringLiteral("  Is it in the same directory as Nimbrel?");
            break;
        default:
            sentence = QStringLiteral("Couldn't load the address book.");
            break;
    }
    // The splash is hidden only after the report, so it stays up behind the message.
    reportFailure(m_services.prompts, description, QStringLiteral("load"), sentence,
                  PromptIcon::None);
    m_services.dialogs.hideSplash();
}

}  // namespace nimbrel
