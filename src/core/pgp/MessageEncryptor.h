#pragma once

#include <QString>

namespace nimbrel {

// Encrypts the whole message body for a user ID with the given PGP option letters ("-eatw"),
// replacing the body with the armoured text, or leaving it unchanged when key selection is
// cancelled or the PGP run fails (which the implementation reports itself). True when the body
// now holds the encrypted text.
class MessageEncryptor {
  public:
    virtual ~MessageEncryptor() = default;
    virtual bool EncryptMessage(const QString& userIds, const QString& options) = 0;
};

}  // namespace nimbrel
