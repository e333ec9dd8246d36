#pragma once

#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/TcpClientSocket.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedSmtpServer.h"

#include <QTemporaryDir>
#include <memory>

namespace nimbrel {

// The message of a test, remembering every text the status line showed.
class StatusRecordingMessage : public PlainMessage {
  public:
    QStringList statusHistory;
    void setStatusText(const QString& text) override {
        statusHistory.append(text);
        PlainMessage::setStatusText(text);
    }
};

// One SMTP client talking to a scripted server on loopback, with a program directory of its
// own, a fixed clock (Tuesday 5 March 1996, 14:07:09 UTC) and no pauses.
struct SmtpTestDialogue {
    QTemporaryDir home;
    AppState state;
    StatusRecordingMessage message;
    ScriptedPrompts prompts;
    ScriptedSmtpServer server;
    std::unique_ptr<SmtpClient> client;

    explicit SmtpTestDialogue(std::unique_ptr<TcpClientSocket> socket = nullptr);

    static QDateTime fixedNow();
    // Runs SendMail and lets the server read what is still on its way.
    void send();
    // The command lines the server received (message data left out).
    QList<QByteArray> commands() const;
    QString logPath() const;
};

}  // namespace nimbrel
