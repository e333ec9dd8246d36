#include "core/mail/SmtpClient.h"

#include "core/mail/SmtpAddressLiteral.h"
#include "core/mail/SmtpBody.h"
#include "core/mail/SmtpHeaderBlock.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/EventWait.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompts.h"
#include "platform/SecretStore.h"
#include "platform/TcpClientSocket.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace nimbrel {

namespace {

constexpr int SocketBufferBytes = 4096;
constexpr int MaxWatchdogSeconds = 65;
// How far a hand-over may come after the watchdog's countdown began and still leave it as it
// is (see startWatchdog).
constexpr qint64 WatchdogRestartMs = 100;
constexpr int ConnectLimitMs = 3000;
constexpr int SlowConnectLimitMs = 30000;

QString watchdogPromptText(int seconds) {
    // Printed the way a signed number prints: a blank stands where a minus sign would.
    const QString number =
        seconds < 0 ? QString::number(seconds) : QLatin1Char(' ') + QString::number(seconds);
    return QLatin1String("The mail server is not responding.  Do you want to") +
           QLatin1String("wait longer?") + CRLF + CRLF +
           QLatin1String("Selecting Yes will wait another ") + number +
           QLatin1String(" seconds.  Selecting") +
           QLatin1String("No will terminate the send mail process.");
}

// Description of a connection the server ended in order while the dialogue still needed it.
QString connectionClosedText() {
    return QStringLiteral("Connection closed by the mail server");
}

// A stopped dialogue must not leave its progress ("Contacting ...") on the status line as if it
// were still under way. A rejection keeps the server's reply there: its box points to it.
const QString NotSentStatus = QStringLiteral("Mail not sent.");

}  // namespace

SmtpClient::SmtpClient(AppState& state, MessageModel& message, Prompts& prompts, QObject* parent)
    : SmtpClient(state, message, prompts, nullptr, parent) {}

SmtpClient::SmtpClient(AppState& state, MessageModel& message, Prompts& prompts,
                       std::unique_ptr<TcpClientSocket> socket, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_message(message),
      m_prompts(prompts),
      m_ipPort1(socket ? std::move(socket) : std::make_unique<TcpClientSocket>()),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    m_timer1.setSingleShot(true);
    // Connected before any wait hooks onto the same signals, so a wait sees the state that
    // these handlers have already updated.
    connect(m_ipPort1.get(), &TcpClientSocket::TextArrived, this, &SmtpClient::onTextArrived);
    connect(m_ipPort1.get(), &TcpClientSocket::Closed, this, &SmtpClient::onClosed);
    connect(&m_timer1, &QTimer::timeout, this, &SmtpClient::onTimer1);
}

SmtpClient::~SmtpClient() = default;

// --- the dialogue ----------------------------------------------------------------------------

void SmtpClient::SendMail() {
    if (m_busy) {
        return;
    }
    setBusy(true);
    m_stop.reset();
    m_closedByUs = false;
    m_opened = false;
    m_quitSent = false;
    m_replyError = false;
    m_reader.reset();
    m_replies.clear();
    m_capabilities = {};
    auto prepared = PrepareOutgoingMail(m_state, m_message);
    auto connection = ReadSmtpConnectionSettings(m_state);
    const MailProblem* problem = std::get_if<MailProblem>(&prepared);
    if (!problem) {
        problem = std::get_if<MailProblem>(&connection);
    }
    if (problem) {
        m_prompts.messageBox(problem->text, problem->title, PromptIcon::Stop, PromptButtons::Ok);
        setBusy(false);
        return;
    }
    const OutgoingMail& mail = std::get<OutgoingMail>(prepared);
    const SmtpConnectionSettings& settings = std::get<SmtpConnectionSettings>(connection);
    int& watchdogSeconds = m_state.ReplyWatchdogSeconds;
    if (watchdogSeconds > 0) {
        watchdogSeconds = std::min(watchdogSeconds, MaxWatchdogSeconds);
        m_timer1.setInterval(watchdogSeconds * 1000);
    }
    if (openConnection(settings)) {
        try {
            runDialogue(mail, settings);
        } catch (const Stop& stop) {
            endWith(stop);
        } catch (const RuntimeFailure& failure) {
            endWith({Outcome::Failure, failure.description()});
        }
    }
    m_timer1.stop();
    setBusy(false);
}

bool SmtpClient::openConnection(const SmtpConnectionSettings& settings) {
    TcpClientSocket& socket = *m_ipPort1;
    socket.setProxy(m_state.ProxyHost, m_state.ProxyPort);
    socket.setImplicitTls(settings.security == ServerSecurity::Tls);
    socket.setPlainOnly(settings.security == ServerSecurity::None);
    // Only a change of the file changes what is trusted, so that authorities the socket was
    // given otherwise stay.
    if (settings.caFile != m_trustedCaFile && settings.security != ServerSecurity::None) {
        socket.trustCaCertificates(settings.caCertificates);
        m_trustedCaFile = settings.caFile;
    }
    try {
        socket.setHostName(m_state.ServerName);
        socket.setPort(m_state.SmtpPort);
        socket.setReceiveBufferBytes(SocketBufferBytes);
        socket.setSendBufferBytes(SocketBufferBytes);
        socket.setLineDelimiter('\n');
    } catch (const RuntimeFailure&) {
        // The old text alone sends the user looking for a network fault.
        const QString reason = m_state.ServerName.trimmed().isEmpty()
                                   ? QStringLiteral(
                                         "  The server name is empty: set it in File > "
                                         "Options.")
                                   : QString();
        status(QStringLiteral("Could not resolve host name.  Is Winsock running?") + reason);
        closeConnection();
        return false;
    }
    bool refused = false;
    QString refusal;
    const auto outcome = connect(&socket, &TcpClientSocket::OpenCompleted, this,
                                 [&refused, &refusal](int code, const QString& description) {
                                     refused = code != 0;
                                     refusal = description;
                                 });
    const auto notOpened = [&](const QString& text) {
        disconnect(outcome);
        status(text);
        closeConnection();
        return false;
    };
    try {
        socket.setIsOpen(true);
    } catch (const RuntimeFailure&) {
        return notOpened(QStringLiteral("Server not responding to open request."));
    }
    status(QLatin1String("Connecting to ") + m_state.ServerName);
    EventWait wait([&] { return socket.IsOpen() || refused || m_stop.has_value(); });
    wait.wakeOn(&socket, &TcpClientSocket::OpenCompleted);
    // A proxy (Tor's above all) or a TLS handshake takes longer than a direct connection.
    const bool direct = !socket.usesProxy() && settings.security != ServerSecurity::Tls;
    runWait(wait, QDeadlineTimer(direct ? ConnectLimitMs : SlowConnectLimitMs));
    if (refused && !socket.TlsProblem().isEmpty()) {
        disconnect(outcome);
        status(QStringLiteral("Server not responding to open request."));
        closeConnection();
        endWith({Outcome::Untrusted, socket.TlsProblem()});
        return false;
    }
    if (refused) {
        // Through a proxy the refusal may be the proxy's own (down, or the name unknown to
        // it), which the user can act on only when told which.
        const QString proxySays = socket.usesProxy() && !refusal.isEmpty()
                                      ? QLatin1String("  SOCKS5 proxy ") + m_state.ProxyHost +
                                            QLatin1Char(':') + QString::number(m_state.ProxyPort) +
                                            QLatin1String(": ") + refusal
                                      : QString();
        return notOpened(QStringLiteral("Server not responding to open request.") + proxySays);
    }
    if (m_stop) {
        disconnect(outcome);
        return false;
    }
    if (!socket.IsOpen()) {
        return notOpened(QStringLiteral("Connection timed out."));
    }
    disconnect(outcome);
    m_opened = true;
    return true;
}

// One command at a time, each answered before the next goes out: the greeting first, and the
// message data only once the server has asked for it with 354.
void SmtpClient::runDialogue(const OutgoingMail& mail, const SmtpConnectionSettings& settings) {
    const QString startedAt =
        QLocale::c().toString(m_clock(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    WriteSmtpLog("SMTP start: ", (startedAt + CRLF).toUtf8());

    m_smtpState = SmtpState::Greeting;
    judge(awaitReply());
    throwIfRejected();
    greet();
    if (settings.security == ServerSecurity::StartTls) {
        startTls();
        greet();
    }
    if (!settings.user.isEmpty()) {
        logIn(settings.user);
    }

    const BodyEncoding encoding = ChooseBodyEncoding(mail, m_capabilities.eightBitMime);
    const QString sender = QLatin1String("MAIL FROM:<") + mail.sender + QLatin1Char('>');
    const QString senderCommand =
        encoding == BodyEncoding::EightBit ? sender + QLatin1String(" BODY=8BITMIME") : sender;
    m_smtpState = SmtpState::MailFrom;
    m_replies.clear();
    command(senderCommand);
    status(sender);
    judge(awaitReply());
    throwIfRejected();

    for (const QString& address : mail.recipients) {
        SendRecipient(address);
    }

    m_smtpState = SmtpState::Data;
    m_replies.clear();
    command(QStringLiteral("DATA"));
    status(QStringLiteral("Sending mail..."));
    judge(awaitReply());
    throwIfRejected();

    m_smtpState = SmtpState::MessageEnd;
    HeaderBlockFields header = mail.header;
    header.encoding = encoding;
    handOver(SmtpHeaderBlock(header, m_clock()).toUtf8(), LineEnd::Added);
    pause();
    sendBody(WireText(mail, encoding));
    m_replies.clear();
    handOver("\r\n.\r\n", LineEnd::AsIs);
    judge(awaitReply());
    throwIfRejected();

    sendQuit();
    pause();
    closeConnection();
    status(QStringLiteral("Mail successfully sent."));
    emit mailSent();
}

// EHLO with the address of our end of the connection, which the server sees anyway; HELO
// when the server does not know EHLO. Through a proxy our end is the proxy's, which the
// socket does not know (it says 0.0.0.0, which strict servers refuse), and the loopback
// address tells the server nothing about this machine.
void SmtpClient::greet() {
    const QString name = m_ipPort1->usesProxy() ? QStringLiteral("[127.0.0.1]")
                                                : AddressLiteral(m_ipPort1->LocalAddress());
    m_smtpState = SmtpState::Helo;
    m_replies.clear();
    command(QLatin1String("EHLO ") + name);
    status(QLatin1String("Contacting ") + m_state.ServerName);
    SmtpReply reply = awaitReply();
    if (reply.code().startsWith(QLatin1Char('5'))) {
        reply = ask(QLatin1String("HELO ") + name, SmtpState::Helo);
    } else {
        judge(reply);
    }
    throwIfRejected();
    m_capabilities = ParseEhloReply(reply);
}

// Nothing but STARTTLS is said before the encryption stands, and nothing the server said
// before it counts afterwards.
void SmtpClient::startTls() {
    if (!m_capabilities.startTls) {
        throw Stop{Outcome::Failure,
                   QStringLiteral("The mail server does not offer STARTTLS, so the connection "
                                  "cannot be encrypted.")};
    }
    ask(QStringLiteral("STARTTLS"), SmtpState::StartTls);
    throwIfRejected();
    TcpClientSocket& socket = *m_ipPort1;
    EventWait wait([&] { return socket.IsEncrypted() || m_stop.has_value(); });
    wait.wakeOn(&socket, &TcpClientSocket::Encrypted);
    socket.StartTls();
    startWatchdog();
    runWait(wait);
    m_timer1.stop();
    if (!socket.TlsProblem().isEmpty()) {
        throw Stop{Outcome::Untrusted, socket.TlsProblem()};
    }
    throwIfStopped();
    m_reader.reset();
    m_replies.clear();
}

void SmtpClient::logIn(const QString& user) {
    const QStringList& offered = m_capabilities.authMechanisms;
    const bool plain = offered.contains(QLatin1String("PLAIN"));
    if (!plain && !offered.contains(QLatin1String("LOGIN"))) {
        throw Stop{Outcome::Failure,
                   QStringLiteral("The mail server offers neither AUTH PLAIN nor AUTH LOGIN, the "
                                  "ways of logging in that Nimbrel knows.")};
    }
    const std::optional<QString> secret = password(user);
    if (!secret) {
        throw Stop{Outcome::EndedByUser, {}};
    }
    const auto base64 = [](const QString& text) {
        return QString::fromLatin1(text.toUtf8().toBase64());
    };
    const QString masked = QStringLiteral("AUTH ****");
    m_smtpState = SmtpState::Auth;
    SmtpReply reply;
    if (plain) {
        m_replies.clear();
        command(QLatin1String("AUTH PLAIN ") +
                    base64(QLatin1Char('\0') + user + QLatin1Char('\0') + *secret),
                masked);
        status(masked);
        reply = awaitReply();
    } else {
        reply = ask(QStringLiteral("AUTH LOGIN"), SmtpState::Auth);
        if (reply.code() == QLatin1String("334")) {
            m_replies.clear();
            command(base64(user), QStringLiteral("****"));
            reply = awaitReply();
        }
        if (reply.code() == QLatin1String("334")) {
            m_replies.clear();
            command(base64(*secret), QStringLiteral("****"));
            reply = awaitReply();
        }
    }
    if (reply.code() != QLatin1String("235")) {
        throw Stop{Outcome::LoginRefused, user};
    }
    if (m_secrets) {
        m_secrets->writeSecret(SmtpPasswordKey(user, m_state.ServerName), *secret);
    }
}

// From the secret store when it has it; otherwise the user is asked, every time.
std::optional<QString> SmtpClient::password(const QString& user) {
    if (m_secrets) {
        if (auto kept = m_secrets->readSecret(SmtpPasswordKey(user, m_state.ServerName))) {
            return kept;
        }
    }
    m_timer1.stop();
    return m_prompts.inputBox(QLatin1String("Password of ") + user + QLatin1String(" at ") +
                                  m_state.ServerName + QLatin1Char(':'),
                              MailServerLoginTitle, QString(), true);
}

void SmtpClient::SendRecipient(const QString& address) {
    const QString line = QLatin1String("RCPT TO:<") + address + QLatin1Char('>');
    m_smtpState = SmtpState::RcptTo;
    m_replies.clear();
    command(line);
    status(line);
    judge(awaitReply());
    throwIfStopped();
    if (m_replyError) {
        throw Stop{Outcome::RecipientRefused, address};
    }
}

SmtpReply SmtpClient::ask(const QString& line, SmtpState state) {
    m_smtpState = state;
    m_replies.clear();
    command(line);
    SmtpReply reply = awaitReply();
    judge(reply);
    return reply;
}

void SmtpClient::sendBody(const QByteArray& body) {
    // The pieces are views into body, which the socket may then send from without a copy.
    m_ipPort1->BorrowFrom(body);
    const QList<QByteArrayView> pieces = BodyPieces(body, m_ipPort1->SendBufferBytes());
    if (pieces.size() == 1) {
        handOver(pieces.first(), LineEnd::AsIs);
        return;
    }
    status(QStringLiteral("Sending data to mail server - "));
    const auto addStar = [this] { status(m_message.statusText() + QLatin1Char('*')); };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        handOver(pieces.at(i), LineEnd::AsIs);
        if (i + 1 < pieces.size()) {
            pause();
            addStar();
        } else {
            addStar();
            pause();
        }
    }
}

// --- how a dialogue ends ---------------------------------------------------------------------

void SmtpClient::endWith(const Stop& stop) {
    const QString serverError = QStringLiteral(
        "Mail not sent due to error.  Check the e-mail status line for the error or last "
        "successful operation.");
    switch (stop.outcome) {
        case Outcome::Rejected:
            m_prompts.messageBox(serverError, QStringLiteral("Mail Server Error"), PromptIcon::Stop,
                                 PromptButtons::Ok);
            quitAndClose();
            break;
        case Outcome::RecipientRefused:
            m_prompts.messageBox(
                serverError + QLatin1String("  The server refused the recipient ") +
                    stop.description + QLatin1Char('.'),
                QStringLiteral("Mail Server Error"), PromptIcon::Stop, PromptButtons::Ok);
            quitAndClose();
            break;
        case Outcome::LoginRefused:
            m_prompts.messageBox(serverError + QLatin1String("  The server refused the login as ") +
                                     stop.description + QLatin1Char('.'),
                                 QStringLiteral("Mail Server Error"), PromptIcon::Stop,
                                 PromptButtons::Ok);
            quitAndClose();
            break;
        case Outcome::Untrusted:
            m_prompts.messageBox(
                QLatin1String("The mail server's certificate cannot be trusted, so nothing was "
                              "sent to it: ") +
                    stop.description + QLatin1String(".  Mail not sent."),
                QStringLiteral("Certificate error"), PromptIcon::Stop, PromptButtons::Ok);
            closeConnection();
            break;
        case Outcome::Failure:
            m_prompts.messageBox(stop.description + QLatin1String("  Mail not sent."),
                                 stop.description, PromptIcon::Stop, PromptButtons::Ok);
            quitAndClose();
            status(NotSentStatus);
            break;
        case Outcome::ConnectionLost:
            m_prompts.messageBox(stop.description + QLatin1String("  Mail not sent."),
                                 stop.description, PromptIcon::Stop, PromptButtons::Ok);
            closeConnection();
            status(NotSentStatus);
            break;
        case Outcome::EndedByUser:
            closeConnection();
            status(NotSentStatus);
            break;
    }
}

void SmtpClient::quitAndClose() {
    if (m_ipPort1->IsOpen()) {
        try {
            sendQuit();
        } catch (const Stop&) {
            // The dialogue is ending anyway; the connection is closed below.
        }
        pause();
    }
    closeConnection();
}

// The reply to QUIT would push the last line that matters (a rejection, normally) off the
// status line, and the server's closing after it is no failure.
void SmtpClient::sendQuit() {
    m_quitSent = true;
    handOver("QUIT", LineEnd::Added);
}

void SmtpClient::closeConnection() {
    m_closedByUs = true;
    m_ipPort1->setIsOpen(false);
}

void SmtpClient::stopByUser() {
    if (!m_stop) {
        m_stop = Stop{Outcome::EndedByUser, {}};
    }
    closeConnection();
    if (m_activeWait) {
        m_activeWait->quit();
    }
}

void SmtpClient::shutDown() {
    if (m_busy) {
        stopByUser();
    } else {
        closeConnection();
    }
    if (m_state.SmtpLogOn == 1) {
        m_log.close();
    }
}

void SmtpClient::openLog() {
    if (m_state.SmtpLogOn == 1) {
        m_log.open(joinPath(m_state.ProgramDirectory, QStringLiteral("smtplog.txt")));
    }
}

// --- handing texts to the socket -------------------------------------------------------------

// A command line. Nothing typed into a field may end it early and start another command.
void SmtpClient::command(const QString& line, const QString& shown) {
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
        throw Stop{Outcome::Failure,
                   QStringLiteral("A line break in a command to the mail server was refused.")};
    }
    const QByteArray logged = shown.isEmpty() ? QByteArray() : (shown + CRLF).toUtf8();
    handOver(line.toUtf8(), LineEnd::Added, logged);
}

void SmtpClient::handOver(QByteArrayView text, LineEnd ending, QByteArrayView logged) {
    // The body's pieces are handed over without a copy; only a line that needs its CRLF gets one.
    QByteArray remaining = QByteArray::fromRawData(text.data(), text.size());
    if (ending == LineEnd::Added && !text.endsWith("\r\n")) {
        remaining += "\r\n";
    }
    const QByteArray handed = logged.isNull() ? remaining : logged.toByteArray();
    SendLine(remaining);
    WriteSmtpLog("NM says: ", handed);
}

void SmtpClient::SendLine(const QByteArray& text) {
    // What is left goes on as a view into text, not a copy, so that a borrowed piece stays one.
    QByteArray rest = QByteArray::fromRawData(text.constData(), text.size());
    for (;;) {
        try {
            m_ipPort1->SendText(rest);
            break;
        } catch (const TcpSocketError& error) {
            m_timer1.stop();
            if (error.number() == TcpClientSocket::WouldBlock) {
                const qsizetype taken = m_ipPort1->AcceptedByteCount();
                rest = QByteArray::fromRawData(rest.constData() + taken, rest.size() - taken);
                waitForSendRoom();
                continue;
            }
            throwIfStopped();
            if (!m_ipPort1->IsOpen()) {
                // Neither retrying nor ignoring can help a connection that is gone.
                throw Stop{Outcome::ConnectionLost, error.description()};
            }
            const PromptAnswer answer = m_prompts.messageBox(
                QLatin1String("Error ") + QString::number(error.number()) +
                    QLatin1String(" sending data."),
                QStringLiteral("SMTP Error"), PromptIcon::Stop, PromptButtons::AbortRetryIgnore);
            if (answer == PromptAnswer::Abort) {
                stopByUser();
                throwIfStopped();
            }
            if (answer == PromptAnswer::Retry) {
                continue;
            }
            break;
        }
    }
    startWatchdog();
}

// A long body goes out in hundreds of pieces within milliseconds, and restarting the timer for
// each would cost more than handing the piece over. So the countdown begins again only once it
// has run a tenth of a second, which is nothing against a watchdog counted in whole seconds.
void SmtpClient::startWatchdog() {
    if (m_state.ReplyWatchdogSeconds <= 0) {
        return;
    }
    if (!m_timer1.isActive() || m_watchdogStarted.elapsed() >= WatchdogRestartMs) {
        m_timer1.start();
        m_watchdogStarted.start();
    }
}

// --- waits -----------------------------------------------------------------------------------

void SmtpClient::runWait(EventWait& wait, QDeadlineTimer deadline) {
    EventWait* outer = std::exchange(m_activeWait, &wait);
    wait.wakeOn(m_ipPort1.get(), &TcpClientSocket::Closed);
    wait.run(deadline);
    m_activeWait = outer;
    if (programEnding()) {
        stopByUser();  // the window has closed: the dialogue ends and the connection with it
    }
}

// The next whole reply. The watchdog, started by the hand-over, runs until it has come.
SmtpReply SmtpClient::awaitReply() {
    if (m_replies.isEmpty() && !m_timer1.isActive()) {
        startWatchdog();
    }
    // What the reply answers goes out now, not one round of the event loop later.
    m_ipPort1->Flush();
    EventWait wait([this] { return !m_replies.isEmpty() || m_stop.has_value(); });
    wait.wakeOn(m_ipPort1.get(), &TcpClientSocket::TextArrived);
    runWait(wait);
    throwIfStopped();
    return m_replies.takeFirst();
}

void SmtpClient::judge(const SmtpReply& reply) {
    m_replyError = !replyAccepted(m_smtpState, reply.code());
}

void SmtpClient::waitForSendRoom() {
    bool ready = false;
    const auto readiness =
        connect(m_ipPort1.get(), &TcpClientSocket::SendReady, this, [&ready] { ready = true; });
    EventWait wait([&] { return ready || m_stop.has_value() || !m_ipPort1->IsOpen(); });
    wait.wakeOn(m_ipPort1.get(), &TcpClientSocket::SendReady);
    runWait(wait);
    disconnect(readiness);
    throwIfStopped();
}

// ServerDelay seconds with the event loop running; over at once when the dialogue ends.
void SmtpClient::pause() {
    const double seconds = m_state.ServerDelay;
    if (!(seconds > 0)) {
        return;
    }
    EventWait wait([this] { return m_stop.has_value(); });
    runWait(wait, QDeadlineTimer(std::chrono::milliseconds(std::llround(seconds * 1000.0)),
                                 Qt::PreciseTimer));
}

void SmtpClient::throwIfStopped() {
    if (m_stop) {
        throw *m_stop;
    }
    const QString logError = m_log.takeError();
    if (!logError.isEmpty()) {
        throw Stop{Outcome::Failure, logError};
    }
}

void SmtpClient::throwIfRejected() {
    throwIfStopped();
    if (m_replyError) {
        throw Stop{Outcome::Rejected, {}};
    }
}

// --- notifications ---------------------------------------------------------------------------

void SmtpClient::onTextArrived(const QString& text, bool lineComplete) {
    const SmtpReplyReader::Step step = m_reader.feed(text, lineComplete);
    if (step == SmtpReplyReader::Step::Partial) {
        return;  // judged, shown and logged once the line is whole
    }
    if (step == SmtpReplyReader::Step::TooLong) {
        if (m_busy && !m_stop) {
            m_stop = Stop{Outcome::Failure,
                          QStringLiteral("The mail server sent a reply line longer than %1 "
                                         "characters.")
                              .arg(SmtpReplyReader::LineLimit)};
            // Nothing more it says can be taken, and while the box waits for the user the
            // socket would go on reading whatever it sends: the connection ends now.
            closeConnection();
            if (m_activeWait) {
                m_activeWait->quit();
            }
        }
        return;
    }
    const QString& line = m_reader.line();
    if (!line.contains(QLatin1String("354")) && !(m_busy && m_quitSent)) {
        status(line);
    }
    WriteSmtpLog("SMTP says: ", line.toUtf8());
    if (step == SmtpReplyReader::Step::Reply) {
        m_timer1.stop();
        SmtpReply reply = m_reader.takeReply();
        if (m_busy && !m_quitSent) {
            m_replies.append(std::move(reply));
        }
    }
}

void SmtpClient::onClosed(int, const QString& description) {
    if (!m_busy || !m_opened || m_stop || m_closedByUs || m_quitSent) {
        return;
    }
    m_stop = Stop{Outcome::ConnectionLost, description == TcpClientSocket::okDescription()
                                               ? connectionClosedText()
                                               : description};
}

void SmtpClient::onTimer1() {
    m_timer1.stop();
    if (!m_busy || m_stop) {
        return;
    }
    const PromptAnswer answer = m_prompts.messageBox(
        watchdogPromptText(m_state.ReplyWatchdogSeconds), QStringLiteral("Sevrer Not Responding"),
        PromptIcon::Exclamation, PromptButtons::YesNo);
    if (m_stop) {
        return;  // the dialogue ended while the question was open
    }
    if (answer == PromptAnswer::No) {
        stopByUser();
    } else {
        startWatchdog();
    }
}

// --- small helpers ---------------------------------------------------------------------------

void SmtpClient::WriteSmtpLog(QByteArrayView prefix, QByteArrayView text) {
    if (m_state.SmtpLogOn == 1) {
        m_log.write(prefix, text);
    }
}

void SmtpClient::status(const QString& text) {
    m_message.setStatusText(text);
}

void SmtpClient::setBusy(bool busy) {
    m_busy = busy;
    emit busyChanged(busy);
}

}  // namespace nimbrel
