/*
 * Sends one fixed query to a finger host and passes the reply on piece by piece through
 * replyArrived, up to MaxReplyChars. GetInfo() opens the socket and waits in a local event loop,
 * while the socket's signals bring text through m_reply to handOn(). Events still run during that
 * wait, so GetInfo() may be called again or stop() may end it; each raises m_attempt, and a call
 * that finds another number than its own gives up. The character count and m_cutOff last across
 * queries of the same object.
 */
#include "core/finger/FingerConnection.h"

#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

const QByteArray FingerQuery = "remailer-list\n";

QString cutOffText() {
    return QStringLiteral(
        "The reply is longer than the remailer list can be; only its first "
        "megabyte is kept, and the connection was closed.");
}

}  // namespace

FingerConnection::FingerConnection(const FingerService& service, Prompts& prompts, QObject* parent)
    : QObject(parent), m_service(service), m_prompts(prompts), IPPort1(this) {
    IPPort1.setObjectName(QStringLiteral("IPPort1"));
    connect(&IPPort1, &TcpClientSocket::TextArrived, this, &FingerConnection::IPPort1_TextArrived);
    connect(&IPPort1, &TcpClientSocket::OpenCompleted, this,
            &FingerConnection::IPPort1_OpenCompleted);
    connect(&IPPort1, &TcpClientSocket::Closed, this, &FingerConnection::IPPort1_Closed);
}

FingerConnection::~FingerConnection() {
    endWait();
}

QString FingerConnection::FingerAddress() const {
    return QStringLiteral("remailer-info@") + m_service.host;
}

void FingerConnection::GetInfo() {
    // A call that is still waiting is woken first. The new number then tells it that it has been
    // overtaken, so it returns without sending its query.
    endWait();
    const int attempt = ++m_attempt;
    // A reply cut off after a carriage return still gets its line break before the next one.
    if (const QString rest = m_reply.finish(); !rest.isEmpty()) {
        handOn(rest);
    }
    // Once the limit has been reached, later calls repeat the notice and open no connection.
    if (m_cutOff) {
        showConnectionBox(cutOffText());
        return;
    }
    try {
        IPPort1.setLineDelimiter('\n');
        IPPort1.setIsOpen(false);
        IPPort1.setHostName(m_service.host);
        if (attempt != m_attempt) {
            return;  // pressed again, or the dialog closed, while the name was looked up
        }
        IPPort1.setPort(m_service.port);
        IPPort1.setIsOpen(true);
        m_openFailed = false;
        // The wait ends on an open socket, a reported failure or a newer attempt, and at the
        // latest after ConnectLimitMs.
        EventWait wait(
            [this, attempt] { return IPPort1.IsOpen() || m_openFailed || attempt != m_attempt; });
        wait.wakeOn(&IPPort1, &TcpClientSocket::OpenCompleted);
        m_wait = &wait;
        wait.run(QDeadlineTimer(ConnectLimitMs));
        // wait lives on this stack frame, so the pointer must not outlive it. It is cleared only
        // if it is still this one: endWait() may have reset it, or a nested call may have put its
        // own wait there.
        if (m_wait == &wait) {
            m_wait = nullptr;
        }
        if (attempt != m_attempt || m_openFailed) {
            return;  // superseded, or the failed open has been reported already
        }
        // Neither open nor failed means that the time limit ran out.
        if (!IPPort1.IsOpen()) {
            throw TcpSocketError(TcpClientSocket::TimedOut, QStringLiteral("Connection timed out"));
        }
        IPPort1.SendText(FingerQuery);
    } catch (const RuntimeFailure&) {
        m_prompts.messageBox(
            QStringLiteral("Couldn't connect to ") + FingerAddress() + QStringLiteral("."),
            QStringLiteral("Connect Error"), PromptIcon::Exclamation, PromptButtons::Ok);
        IPPort1.setIsOpen(false);
    }
}

void FingerConnection::stop() {
    // Raising the number makes a waiting GetInfo() leave without a query or an error box.
    ++m_attempt;
    endWait();
    IPPort1.setIsOpen(false);
}

void FingerConnection::endWait() {
    if (m_wait != nullptr) {
        m_wait->quit();
        m_wait = nullptr;
    }
}

void FingerConnection::IPPort1_TextArrived(const QString& text, bool lineComplete) {
    handOn(m_reply.add(text, lineComplete));
}

void FingerConnection::handOn(const QString& piece) {
    if (m_cutOff || piece.isEmpty()) {
        return;
    }
    // Counts the characters as received, before visibleControls() changes them. With room for 10,
    // a piece of 15 is cut to its first 10; a piece of exactly 10 passes whole, and the next one
    // that is not empty triggers the cut.
    const qsizetype room = MaxReplyChars - m_handedOn;
    if (piece.size() <= room) {
        m_handedOn += piece.size();
        emit replyArrived(visibleControls(piece));
        return;
    }
    // Set before the signal, the close and the box, since text that arrives or is flushed during
    // any of them comes back to this method and must be dropped.
    m_cutOff = true;
    m_handedOn = MaxReplyChars;
    emit replyArrived(visibleControls(piece.left(room)));
    IPPort1.setIsOpen(false);
    showConnectionBox(cutOffText());
}

void FingerConnection::IPPort1_OpenCompleted(int /*status*/, const QString& description) {
    if (description != TcpClientSocket::okDescription()) {
        // Set before the box is shown, so that GetInfo() returns quietly and does not report the
        // same failure again.
        m_openFailed = true;
        showConnectionBox(QStringLiteral("Connection error: ") + description);
    }
}

void FingerConnection::IPPort1_Closed(int /*status*/, const QString& description) {
    // A last line without a line break is still held in m_reply. It is handed on before any error
    // box, so the reply is complete when the user reads the notice.
    if (const QString rest = m_reply.finish(); !rest.isEmpty()) {
        handOn(rest);
    }
    if (description != TcpClientSocket::okDescription()) {
        showConnectionBox(QStringLiteral("Connection broken: ") + description);
    }
}

void FingerConnection::showConnectionBox(const QString& text) {
    m_prompts.messageBox(text, programTitle(), PromptIcon::None, PromptButtons::Ok);
}

}  // namespace nimbrel
