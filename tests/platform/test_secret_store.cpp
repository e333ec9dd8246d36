#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/SecretStore.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The desktop's secret store through QtKeychain, against a Secret Service on a private session
// bus that answers each call only after a delay.
class TestSecretStore : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsWhatTheStoreHolds();
    void lateAnswerAfterTheWaitGaveUpIsDropped();

  private:
    void startStore(int delayMs);
    void stopStore();

    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_store;
};

namespace {
const QString Secret = u"s3cret \u00e9"_s;
}

void TestSecretStore::initTestCase() {
    // QtKeychain picks the Secret Service only outside KDE.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"}) {
        qunsetenv(name);
    }
    m_bus = std::make_unique<QProcess>();
    m_bus->start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    QVERIFY2(m_bus->waitForStarted(5000), qPrintable(m_bus->errorString()));
    QVERIFY(m_bus->waitForReadyRead(5000));
    const QByteArray address = m_bus->readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void TestSecretStore::cleanupTestCase() {
    stopStore();
    if (m_bus) {
        m_bus->kill();
        m_bus->waitForFinished(5000);
    }
}

void TestSecretStore::startStore(int delayMs) {
    stopStore();
    m_store = std::make_unique<QProcess>();
    m_store->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_store->start(
        qEnvironmentVariable("NIMBREL_BINARY_DIR") + u"/tests/support/slow-secret-service"_s,
        {QString::number(delayMs), Secret});
    QVERIFY2(m_store->waitForStarted(5000), qPrintable(m_store->errorString()));
    QVERIFY(m_store->waitForReadyRead(5000));
    QCOMPARE(m_store->readLine().trimmed(), QByteArray("ready"));
}

void TestSecretStore::stopStore() {
    if (m_store) {
        m_store->kill();
        m_store->waitForFinished(5000);
        m_store.reset();
    }
}

void TestSecretStore::readsWhatTheStoreHolds() {
    startStore(50);
    KeychainSecretStore store(std::chrono::seconds(20));
    QCOMPARE(store.readSecret(u"smtp:mail.example.org:alice"_s), std::optional<QString>(Secret));
}

void TestSecretStore::lateAnswerAfterTheWaitGaveUpIsDropped() {
    // Every call of the store takes 1.5 s, so the first read gives up long before its answer.
    startStore(1500);
    QElapsedTimer clock;
    clock.start();
    KeychainSecretStore impatient(std::chrono::milliseconds(200));
    QCOMPARE(impatient.readSecret(u"smtp:mail.example.org:alice"_s), std::nullopt);
    QVERIFY2(clock.elapsed() < 1400, "the read waited for the store's answer");
    // The answers to the abandoned read arrive while the program goes on; then the store is
    // asked again and still answers in full.
    QTest::qWait(6000);
    KeychainSecretStore patient(std::chrono::seconds(30));
    QCOMPARE(patient.readSecret(u"smtp:mail.example.org:alice"_s), std::optional<QString>(Secret));
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
