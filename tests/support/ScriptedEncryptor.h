#pragma once

#include "core/pgp/MessageEncryptor.h"

#include <QList>
#include <QStringList>

namespace nimbrel {

class MessageModel;

// MessageEncryptor for tests: records each call and wraps the whole body in a readable stand-in
// for the armoured text that names the user ID, so every layer of a nested result can be
// checked in order. A user ID listed in refuse leaves the body unchanged, as a cancelled key
// selection or a failed PGP run does.
class ScriptedEncryptor : public MessageEncryptor {
  public:
    struct Call {
        QString userIds;
        QString options;
        bool operator==(const Call&) const = default;
    };

    explicit ScriptedEncryptor(MessageModel& message) : m_message(message) {}

    // The text that stands for body encrypted to userIds.
    static QString armoured(const QString& userIds, const QString& body);

    bool EncryptMessage(const QString& userIds, const QString& options) override;

    QList<Call> calls;
    QStringList refuse;

  private:
    MessageModel& m_message;
};

}  // namespace nimbrel
