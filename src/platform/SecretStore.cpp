#include "platform/SecretStore.h"

#include "platform/EventWait.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <memory>
#include <type_traits>

namespace nimbrel {

namespace {

const QString Service = QStringLiteral("nimbrel");

// What a job reported, kept apart from the job: a store may answer after the wait has given
// up, and its answer must then land in something that still exists.
struct JobOutcome {
    bool finished = false;
    bool succeeded = false;
    QString text;
};

// Starts the job and waits for its end with the event loop running; nothing when it failed or
// took too long. The job lives on the heap and deletes itself once it has finished, so a store
// that answers after the wait finds its job still there (the store's library keeps a pointer
// to it until it answers and cannot be told to forget it).
template <typename Job>
std::shared_ptr<const JobOutcome> runJob(Job* job, std::chrono::milliseconds answerLimit) {
    job->setAutoDelete(true);
    auto outcome = std::make_shared<JobOutcome>();
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->succeeded = done->error() == QKeychain::NoError;
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
            outcome->text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
        }
    });
    EventWait wait([&outcome] { return outcome->finished; });
    wait.wakeOn(job, &QKeychain::Job::finished);
    job->start();
    wait.run(QDeadlineTimer(answerLimit));
    return outcome;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds answerLimit)
    : m_answerLimit(answerLimit) {}

std::optional<QString> KeychainSecretStore::readSecret(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    const auto outcome = runJob(job, m_answerLimit);
    if (!outcome->finished || !outcome->succeeded) {
        return std::nullopt;
    }
    return outcome->text;
}

bool KeychainSecretStore::writeSecret(const QString& key, const QString& secret) {
    auto* job = new QKeychain::WritePasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    job->setTextData(secret);
    const auto outcome = runJob(job, m_answerLimit);
    return outcome->finished && outcome->succeeded;
}

void KeychainSecretStore::deleteSecret(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(Service, QCoreApplication::instance());
    job->setKey(key);
    runJob(job, m_answerLimit);
}

}  // namespace nimbrel
