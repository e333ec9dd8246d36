#pragma once

#include "core/mail/OutgoingMail.h"
#include "core/mail/SmtpConnectionSettings.h"
#include "core/mail/SmtpLog.h"
#include "core/mail/SmtpReplies.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace nimbrel {

class EventWait;
class MessageModel;
class Prompts;
class SecretStore;

// The title of the box that asks for the mail server login's password.
inline const QString MailServerLoginTitle = QStringLiteral("Mail server login");
class TcpClientSocket;
struct AppState;

// Sends the message held by the main window straight to the mail server named in the
// settings: one whole SMTP dialogue per SendMail, with the progress on the status line, the
// failures in message boxes and, when logging is on, a transcript in smtplog.txt.
//
// SendMail returns when the dialogue is over, but every wait in it runs the event loop, so the
// window stays usable meanwhile. The client owns the connection (IPPort1) and the reply
// watchdog (Timer1). While a dialogue runs the client is busy: a second SendMail does nothing,
// and busyChanged tells the main window to disable its send commands.
class SmtpClient : public QObject {
    Q_OBJECT
  public:
    SmtpClient(AppState& state, MessageModel& message, Prompts& prompts, QObject* parent = nullptr);
    // With a socket of the caller's choice (tests stand in one that fails on demand).
    SmtpClient(AppState& state, MessageModel& message, Prompts& prompts,
               std::unique_ptr<TcpClientSocket> socket, QObject* parent = nullptr);
    ~SmtpClient() override;

    void SendMail();
    bool isBusy() const { return m_busy; }

    // At start-up, when SmtpLogOn is 1: creates or empties smtplog.txt in the program
    // directory and keeps it open. Throws RuntimeFailure when the file cannot be opened.
    void openLog();
    // Where the login password is looked up before the user is asked for it; without one it is
    // asked for on every send that logs in.
    void setSecretStore(SecretStore* store) { m_secrets = store; }

    // For "E&xit": ends a running dialogue, closes the connection and the log.
    void shutDown();

    TcpClientSocket& IPPort1() { return *m_ipPort1; }
    QTimer& Timer1() { return m_timer1; }
    SmtpState smtpState() const { return m_smtpState; }
    bool replyError() const { return m_replyError; }
    // The clock of the Date: line and the log's time stamps.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

  signals:
    void busyChanged(bool busy);
    // The server accepted the message ("Mail successfully sent.").
    void mailSent();

  private:
    // How a dialogue ends before "Mail successfully sent.".
    enum class Outcome {
        Rejected,
        RecipientRefused,
        LoginRefused,
        Untrusted,
        EndedByUser,
        ConnectionLost,
        Failure
    };
    struct Stop {
        Outcome outcome;
        QString description;  // the failure's text, or the refused recipient's address
    };
    enum class LineEnd { Added, AsIs };

    bool openConnection(const SmtpConnectionSettings& settings);
    void runDialogue(const OutgoingMail& mail, const SmtpConnectionSettings& settings);
    void greet();
    void startTls();
    void logIn(const QString& user);
    std::optional<QString> password(const QString& user);
    void SendRecipient(const QString& address);
    void sendBody(const QByteArray& body);
    void endWith(const Stop& stop);
    void quitAndClose();
    void sendQuit();
    void closeConnection();
    void stopByUser();

    // Sends one command line and waits for its whole reply, judged in that state.
    SmtpReply ask(const QString& line, SmtpState state);
    // Logged and shown as `shown`, for a line that carries a secret.
    void command(const QString& line, const QString& shown = QString());
    void handOver(QByteArrayView text, LineEnd ending, QByteArrayView logged = {});
    void SendLine(const QByteArray& text);
    void startWatchdog();

    SmtpReply awaitReply();
    void judge(const SmtpReply& reply);
    void waitForSendRoom();
    void runWait(EventWait& wait, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    void pause();
    void throwIfStopped();
    void throwIfRejected();

    void onTextArrived(const QString& text, bool lineComplete);
    void onClosed(int status, const QString& description);
    void onTimer1();

    void WriteSmtpLog(QByteArrayView prefix, QByteArrayView text);
    void status(const QString& text);
    void setBusy(bool busy);

    AppState& m_state;
    MessageModel& m_message;
    Prompts& m_prompts;
    SecretStore* m_secrets = nullptr;
    QString m_trustedCaFile;  // the ServerCAFile whose authorities the socket trusts
    std::unique_ptr<TcpClientSocket> m_ipPort1;
    QTimer m_timer1;
    QElapsedTimer m_watchdogStarted;  // when Timer1 last began its countdown
    SmtpLog m_log;
    std::function<QDateTime()> m_clock;

    SmtpState m_smtpState = SmtpState::None;
    bool m_replyError = false;

    bool m_busy = false;
    std::optional<Stop> m_stop;  // why the running dialogue has to end, once known
    bool m_closedByUs = false;
    // This send's connection is open: a close reported before it is the last send's.
    bool m_opened = false;
    bool m_quitSent = false;  // the server may close now, and its farewell is not shown
    EventWait* m_activeWait = nullptr;
    SmtpReplyReader m_reader;
    QList<SmtpReply> m_replies;  // whole replies not yet taken by the dialogue
    ServerCapabilities m_capabilities;
};

}  // namespace nimbrel
