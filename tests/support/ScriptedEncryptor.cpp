/*
 * Wraps the message body in place, so calls for A and then B leave A's block inside B's.
 */
#include "tests/support/ScriptedEncryptor.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

QString ScriptedEncryptor::armoured(const QString& userIds, const QString& body) {
    // No line break is added after the body, so it must bring its own for the end marker to start
    // a line.
    return QStringLiteral("-----BEGIN TEST PGP to ") + userIds + QStringLiteral("-----") + CRLF +
           body + QStringLiteral("-----END-----") + CRLF;
}

bool ScriptedEncryptor::EncryptMessage(const QString& userIds, const QString& options) {
    calls.append({userIds, options});
    if (refuse.contains(userIds)) {
        return false;
    }
    m_message.setBodyText(armoured(userIds, m_message.bodyText()));
    return true;
}

}  // namespace nimbrel
