#pragma once

#include "platform/SecretStore.h"

#include <QHash>

namespace nimbrel {

// A secret store in memory; `answers` false stands for a desktop where no store answers.
class MemorySecretStore : public SecretStore {
  public:
    QHash<QString, QString> secrets;
    bool answers = true;

    std::optional<QString> readSecret(const QString& key) override {
        if (!answers || !secrets.contains(key)) {
            return std::nullopt;
        }
        return secrets.value(key);
    }
    bool writeSecret(const QString& key, const QString& secret) override {
        if (answers) {
            secrets.insert(key, secret);
        }
        return answers;
    }
    void deleteSecret(const QString& key) override { secrets.remove(key); }
};

}  // namespace nimbrel
