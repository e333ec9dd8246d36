#pragma once

#include "core/finger/FingerReply.h"
#include "platform/TcpClientSocket.h"

#include <QObject>
#include <QString>

namespace nimbrel {

class EventWait;
class Prompts;

// Where the remailer list is fingered: the public service, or a test's server.
struct FingerService {
    QString host;
    int port = 79;
};

// The finger dialog's connection, IPPort1: asks the service for "remailer-list" and hands the
// reply on as it arrives. Failures are shown as message boxes; whatever arrived before one has
// been handed on already.
class FingerConnection : public QObject {
    Q_OBJECT
  public:
    static constexpr int FingerPort = 79;
    // A connection that has not opened by then counts as failed.
    static constexpr int ConnectLimitMs = 30000;
    // The most a dialog keeps of what the service sends (in characters, about 1 MB): the list
    // is a few kilobytes, so more is a fault or an attack, and the connection is ended.
    static constexpr qsizetype MaxReplyChars = 1024 * 1024;

    FingerConnection(const FingerService& service, Prompts& prompts, QObject* parent = nullptr);
    ~FingerConnection() override;

    // Get Info: ends any earlier connection, connects, waits for the connection and sends the
    // query. Returns when the query has gone or the attempt has failed; the reply follows
    // through replyArrived.
    void GetInfo();
    // Ends the connection, and a Get Info still waiting for it.
    void stop();

    // The mailbox that publishes the list, shown to the user as an e-mail address.
    QString FingerAddress() const;

  signals:
    // A piece of the reply in text-document form, control characters made visible, to be
    // appended to what is shown. All pieces together are at most MaxReplyChars long.
    void replyArrived(const QString& piece);

  private:
    void IPPort1_TextArrived(const QString& text, bool lineComplete);
    void IPPort1_OpenCompleted(int status, const QString& description);
    void IPPort1_Closed(int status, const QString& description);
    void showConnectionBox(const QString& text);
    void handOn(const QString& piece);
    void endWait();

    FingerService m_service;
    Prompts& m_prompts;
    TcpClientSocket IPPort1;
    FingerReplyText m_reply;
    EventWait* m_wait = nullptr;  // the connect wait of the Get Info in progress
    int m_attempt = 0;            // counts Get Info presses; a newer one supersedes a waiting one
    bool m_openFailed = false;    // the current attempt's open ended in an error
    qsizetype m_handedOn = 0;     // characters of reply handed on so far, every attempt's
    bool m_cutOff = false;        // the limit was reached: nothing more is taken
};

}  // namespace nimbrel
