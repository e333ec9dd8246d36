#pragma once

#include <QString>
#include <optional>

namespace nimbrel {

// Where the program keeps a secret such as the mail server password: the desktop's own
// secret store, never the settings file.
class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // The secret kept under the key; nothing when there is none or no store answers.
    virtual std::optional<QString> readSecret(const QString& key) = 0;
    // False when no store took it.
    virtual bool writeSecret(const QString& key, const QString& secret) = 0;
    virtual void deleteSecret(const QString& key) = 0;
};

// The desktop's secret store (the Secret Service or KWallet) through QtKeychain. A store that
// does not answer within a few seconds counts as absent.
class KeychainSecretStore : public SecretStore {
  public:
    std::optional<QString> readSecret(const QString& key) override;
    bool writeSecret(const QString& key, const QString& secret) override;
    void deleteSecret(const QString& key) override;
};

}  // namespace nimbrel
