#include "tools/nimbrel-send/SendRun.h"

#include "core/commands/MainCommands.h"
#include "core/commands/MenuSettings.h"
#include "core/mail/HeaderFields.h"
#include "core/mail/SmtpClient.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/ChainBuilder.h"
#include "core/remailers/ChainPreview.h"
#include "core/remailers/MixmasterChain.h"
#include "core/remailers/RandomHops.h"
#include "core/remailers/RemailerFilter.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/TextHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/MemoryClipboard.h"
#include "platform/ProgramPaths.h"
#include "platform/TcpClientSocket.h"
#include "tools/nimbrel-send/CommandLineParts.h"

#include <QFile>

namespace nimbrel {

namespace {

// As long as the socket itself gives a peer to take the last output.
constexpr int CloseLimitMs = 10000;

// Every line of the body ends in CRLF, whatever the file used (CR LF, LF or CR). The text is
// made line by line at its final size, so a long message is not held in several forms at once;
// line breaks are ASCII and never inside a character, so each line converts on its own.
QString bodyWithCrlf(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size() + bytes.count('\n') + bytes.count('\r') + CRLF.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            ++end;
        }
        text += QString::fromUtf8(bytes.sliced(start, end - start));
        text += CRLF;
        const bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    return text;
}

// The selector entry of the remailer with that address; "" when the selector does not offer it.
QString offeredEntry(const PlainMessage& message, const QString& address) {
    // "none" and "chain" are choices of the selector, not remailers, so they are passed over. The
    // address is compared with the first word of an entry, but the whole entry is returned because
    // callers need its full text to find its position or to fill the chain.
    for (const QString& item : message.selectorItems()) {
        if (item != QLatin1String("none") && item != QLatin1String("chain") &&
            FirstWord(item) == address) {
            return item;
        }
    }
    return QString();
}

// The window's event loop goes on after a send, and a closed connection sends its last
// output (QUIT) then; this process ends right away, so it lets that output go first.
void finishClosing(TcpClientSocket& socket) {
    EventWait closed([&socket] { return !socket.IsClosing(); });
    closed.wakeOn(&socket, &TcpClientSocket::Closed);
    closed.run(QDeadlineTimer(CloseLimitMs));
}

QString notOffered(const QString& address) {
    return address + QStringLiteral(
                         " is not among the remailers offered for the chosen type and "
                         "options (CPMAILERS.TXT and RMINFO.TXT).");
}

class Run {
  public:
    Run(const SendOptions& options, const QStringList& arguments, QTextStream& errors)
        : m_options(options), m_arguments(arguments), m_errors(errors), m_prompts(errors) {}

    int run(QIODevice& input, QIODevice& output);

  private:
    int runMixmaster(QIODevice& output);
    bool sendEach(const QList<MixPacketMail>& mails);
    bool load();
    bool applyOptions();
    bool chooseRoute();
    void writeMessage(QIODevice& output) const;

    const SendOptions& m_options;
    const QStringList& m_arguments;
    QTextStream& m_errors;
    // Members are built in the order they are declared. The later ones receive m_state, m_message,
    // m_prompts and m_dialogs in their initialisers, so these must stay above them.
    AppState m_state;
    PlainMessage m_message;
    CommandLinePrompts m_prompts;
    CommandLineDialogs m_dialogs{m_state, m_prompts};
    MemoryClipboard m_clipboard;  // nothing else sees it
    SystemChildProcessRunner m_children;
    SettingsStore m_settings{m_state, m_prompts};
    MenuSettings m_menuSettings{m_state, m_message, m_settings, m_prompts};
    PgpDriver m_pgp{m_state, m_message, m_dialogs, m_prompts, m_clipboard, m_children};
    SmtpClient m_smtp{m_state, m_message, m_prompts};
};

int Run::run(QIODevice& input, QIODevice& output) {
    if (!load()) {
        return 1;
    }
    m_message.setBodyText(bodyWithCrlf(input.readAll()));
    if (m_options.mixmaster) {
        return runMixmaster(output);
    }
    if (!applyOptions() || !chooseRoute()) {
        return 1;
    }
    ChainBuilder builder(m_state, m_message, m_dialogs, m_prompts, m_pgp);
    if (!builder.BuildRemailerChain() || m_prompts.failed()) {
        m_prompts.fail(QStringLiteral("The message was not wrapped to the end; nothing was sent."));
        return 1;
    }
    if (m_options.preview) {
        if (builder.lastRoute().isEmpty()) {
            m_errors << "No remailer was chosen: the message goes straight to "
                     << m_message.toText() << "." << Qt::endl;
        } else {
            ChainPreview preview = PreviewRoute(builder.lastRoute());
            AddClearHeaders(preview, m_state, m_message);
            for (const QString& line : PreviewLines(preview)) {
                m_errors << line << Qt::endl;
            }
        }
    }
    if (m_options.toStandardOutput) {
        writeMessage(output);
        return 0;
    }
    m_smtp.SendMail();
    finishClosing(m_smtp.IPPort1());
    if (m_message.statusText() != QLatin1String("Mail successfully sent.") || m_prompts.failed()) {
        m_prompts.fail(m_message.statusText());
        return 1;
    }
    return 0;
}

// Type II: packets made here from the message, one mail each to its first hop.
int Run::runMixmaster(QIODevice& output) {
    if (!applyOptions()) {
        return 1;
    }
    const QDate today = QDate::currentDate();
    const MixmasterRemailers remailers = LoadMixmasterRemailers(m_state.ProgramDirectory, today);
    for (const QString& refused : remailers.ring.refused) {
        m_errors << "Left out: " << refused << Qt::endl;
    }
    if (!remailers.error.isEmpty()) {
        m_prompts.fail(remailers.error);
        return 1;
    }
    const QStringList chain =
        m_options.remailer.isEmpty() ? m_options.chain : QStringList{m_options.remailer};
    const MixRoutes routes = ResolveMixRoutes(remailers, chain, m_options.copies,
                                              m_state.MinReliability, m_state.MaxLatencyHours);
    const MixmasterMail mail = BuildMixmasterMail(m_message, routes, today);
    if (!mail.error.isEmpty()) {
        m_prompts.fail(mail.error + QStringLiteral(" Nothing was sent."));
        return 1;
    }
    if (m_options.preview) {
        const int packets = int(mail.mails.size() / routes.routes.size());
        for (const QString& line : MixPreviewLines(routes, remailers, packets)) {
            m_errors << line << Qt::endl;
        }
    }
    if (m_options.toStandardOutput) {
        for (const MixPacketMail& packet : mail.mails) {
            output.write("To: " + packet.firstHop.toUtf8() + "\r\n\r\n" +
                         mixWireBody(packet.packet));
        }
        return 0;
    }
    return sendEach(mail.mails) ? 0 : 1;
}

// Each packet goes in a mail of its own that says nothing but its first hop: the message's
// own header rows travel inside the packets.
bool Run::sendEach(const QList<MixPacketMail>& mails) {
    const QString problem = MixmasterChain::sendMails(m_message, m_smtp, mails);
    if (!problem.isEmpty() || m_prompts.failed()) {
        m_prompts.fail(problem.isEmpty() ? m_message.statusText() : problem);
        return false;
    }
    return true;
}

bool Run::load() {
    const ProgramPaths paths = ProgramPaths::fromArguments(m_arguments);
    m_state.ProgramDirectory = paths.programDirectory();
    m_state.SettingsFilePath = paths.settingsFile(m_state.SettingsFileName);
    // The variable counts as 0 when it is unset or not a number, and then the port stays as it
    // was.
    if (const int port = qEnvironmentVariableIntValue("NIMBREL_SMTP_PORT"); port > 0) {
        m_state.SmtpPort = port;
    }
    // A missing key ID is taken as "never configured". showPgpOptions then prints the advice to
    // start nimbrel and marks the run as failed.
    if (m_settings.ReadSetting(QStringLiteral("PGP Info"), QStringLiteral("KeyID")).isEmpty()) {
        m_dialogs.showPgpOptions(false);
        return false;
    }
    NoWindow window;
    Startup startup({m_state, m_message, window, m_settings, m_menuSettings, m_pgp, m_smtp,
                     m_prompts, m_dialogs, nullptr},
                    0.0);
    return startup.Run() && !m_prompts.failed();
}

bool Run::applyOptions() {
    MainCommands commands(m_state, m_message, m_prompts);
    if (m_options.remailerType) {
        commands.ChooseRemailerType(*m_options.remailerType);
    }
    if (m_options.encrypt) {
        m_message.setChecked(QStringLiteral("RemailersPGP"), *m_options.encrypt);
    }
    const auto option = [this](const char* item, const std::optional<QString>& value,
                               QString& target) {
        if (value) {
            m_message.setChecked(QLatin1String(item), true);
            target = *value;
        }
    };
    option("RemailersLatent", m_options.latentTime, m_state.LatentTime);
    option("RemailersCut", m_options.cutmarks, m_state.Cutmarks);
    option("RemailersHash", m_options.replacementSubject, m_state.ReplacementSubject);
    if (m_options.post) {
        m_message.setChecked(QStringLiteral("RemailersPost"), true);
    }
    FilterRemailerList(m_message, m_state);

    m_message.setToText(m_options.to);
    if (m_options.subject) {
        const int row = FindHeaderRow(m_message, HeaderKind::Subject);
        if (row == 0) {
            m_prompts.fail(QStringLiteral("No header row of the mail options is a Subject: row."));
            return false;
        }
        m_message.setHeaderText(row, *m_options.subject);
    }
    const auto readPassword = [this](const QString& path) -> std::optional<QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_prompts.fail(path + QStringLiteral(": ") + file.errorString());
            return std::nullopt;
        }
        return QString::fromUtf8(file.readLine()).remove(u'\r').remove(u'\n');
    };
    if (!m_options.passwordFile.isEmpty()) {
        const std::optional<QString> password = readPassword(m_options.passwordFile);
        if (!password) {
            return false;
        }
        m_prompts.setPassword(*password);
    }
    if (!m_options.smtpPasswordFile.isEmpty()) {
        const std::optional<QString> password = readPassword(m_options.smtpPasswordFile);
        if (!password) {
            return false;
        }
        m_prompts.setSmtpPassword(*password);
    }
    return true;
}

bool Run::chooseRoute() {
    // Entries are selected by their position in this list, so the list must not be filtered again
    // before the selection is made.
    const QStringList items = m_message.selectorItems();
    if (!m_options.chain.isEmpty()) {
        const qsizetype chainItem = items.indexOf(QStringLiteral("chain"));
        if (chainItem < 0) {
            m_prompts.fail(
                QStringLiteral("A chain needs the Cypherpunk type without \"Post to "
                               "USENET\"."));
            return false;
        }
        QStringList entries;
        for (const QString& hop : m_options.chain) {
            // A random hop is passed on as it is, to be settled later; a named hop is replaced by
            // its full selector entry. One hop that is not offered refuses the whole chain before
            // the dialogs or the selection change.
            const QString entry = hop == RandomHopEntry() ? hop : offeredEntry(m_message, hop);
            if (entry.isEmpty()) {
                m_prompts.fail(notOffered(hop));
                return false;
            }
            entries.append(entry);
        }
        m_dialogs.setChain(entries);
        m_message.selectSelectorItem(int(chainItem));
        return true;
    }
    if (!m_options.remailer.isEmpty()) {
        const QString entry = offeredEntry(m_message, m_options.remailer);
        if (entry.isEmpty()) {
            m_prompts.fail(notOffered(m_options.remailer));
            return false;
        }
        // The entry was taken from the same selector, so indexOf finds it. With neither a chain
        // nor a remailer given, the current selection stands.
        m_message.selectSelectorItem(int(items.indexOf(entry)));
    }
    return true;
}

// The visible header rows that hold text, an empty line, then the body.
void Run::writeMessage(QIODevice& output) const {
    QString text;
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        // The caption is followed by a blank and no colon is added here. If no row qualifies, the
        // output starts with the empty line.
        if (m_message.headerVisible(row) && !m_message.headerText(row).isEmpty()) {
            text += m_message.headerCaption(row) + u' ' + m_message.headerText(row) + CRLF;
        }
    }
    output.write((text + CRLF + m_message.bodyText()).toUtf8());
}

}  // namespace

int RunSend(const SendOptions& options, const QStringList& arguments, QIODevice& input,
            QIODevice& output, QTextStream& errors) {
    return Run(options, arguments, errors).run(input, output);
}

}  // namespace nimbrel
