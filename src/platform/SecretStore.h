#pragma once

#include <QString>
#include <chrono>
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
// does not answer within the limit counts as absent; its late answer is then dropped.
class KeychainSecretStore : public SecretStore {
  public:
    explicit KeychainSecretStore(std::chrono::milliseconds answerLimit = std::chrono::seconds(10));
    std::optional<QString> readSecret(const QString& key) override;
    bool writeSecret(const QString& key, const QString& secret) override;
    void deleteSecret(const QString& key) override;

  private:
    std::chrono::milliseconds m_answerLimit;
};

}  // namespace nimbrel
