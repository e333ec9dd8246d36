#pragma once

#include "core/state/AppState.h"

#include <QString>

namespace nimbrel {

// The text PGP is given for a body: the body followed by one line break, as the body is
// written into the temp file. It is what the key's owner reads once the layer is removed.
inline QString PgpInputText(const QString& body) {
    return body + CRLF;
}

// Encrypts the whole message body for a user ID with the given PGP option letters ("-eatw"),
// replacing the body with the armoured text, or leaving it unchanged when key selection is
// cancelled or the PGP run fails (which the implementation reports itself). True when the body
// now holds the encrypted text.
class MessageEncryptor {
  public:
    virtual ~MessageEncryptor() = default;
    virtual bool EncryptMessage(const QString& userIds, const QString& options) = 0;
    // The same for a layer that a remailer opens: the layer names no program that every hop and
    // every observer between hops could tell the sender by (no armour header line, no literal
    // file name).
    virtual bool EncryptRemailerLayer(const QString& address, const QString& options) {
        return EncryptMessage(address, options);
    }
};

}  // namespace nimbrel
