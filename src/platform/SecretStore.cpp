/*
 * Each operation sets up a keychain job on its own stack and hands it to runJob, which turns the
 * asynchronous answer into a plain return value. Other event handlers may run before a call
 * returns.
 */
#include "platform/SecretStore.h"

#include "platform/EventWait.h"

#include <qt6keychain/keychain.h>

namespace nimbrel {

namespace {

const QString Service = QStringLiteral("nimbrel");
constexpr int AnswerLimitMs = 10000;

// Runs the job to its end with the event loop running; false when it failed or took too long.
bool runJob(QKeychain::Job& job) {
    bool finished = false;
    // The caller owns the job on its stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    // Connected before start, so an early answer is not missed.
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    EventWait wait([&finished] { return finished; });
    wait.wakeOn(&job, &QKeychain::Job::finished);
    job.start();
    // The error counts only once the wait has succeeded; an unfinished job has no result yet.
    return wait.run(QDeadlineTimer(AnswerLimitMs)) && job.error() == QKeychain::NoError;
}

}  // namespace

std::optional<QString> KeychainSecretStore::readSecret(const QString& key) {
    QKeychain::ReadPasswordJob job(Service);
    job.setKey(key);
    if (!runJob(job)) {
        return std::nullopt;
    }
    return job.textData();
}

bool KeychainSecretStore::writeSecret(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(Service);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job);
}

void KeychainSecretStore::deleteSecret(const QString& key) {
    QKeychain::DeletePasswordJob job(Service);
    job.setKey(key);
    runJob(job);
}

}  // namespace nimbrel
