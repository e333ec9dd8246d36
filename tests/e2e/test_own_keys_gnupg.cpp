#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/pgp/OwnKeyList.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/PgpOptionsDialog.h"
#include "platform/ChildProcess.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Own = u"Jane Own <jane@own.example>"_s;
const QString Stranger = u"Sam Stranger <sam@elsewhere.example>"_s;
const QString MakeKeyCommand = uR"(gpg --quick-generate-key "Your Name <you@example.org>")"_s;

// The first run's PGP options over a PGP directory, offering the keys it lists.
struct OfferingDialog {
    OfferingDialog(const QString& pgpDirectory, ChildProcessRunner& runner) {
        // As the user would give it in the PGP path box.
        control<QLineEdit>(dialog, "Text1")->setText(pgpDirectory);
        dialog.offerOwnKeys(
            [&runner](const QString& directory) { return ListOwnKeys(directory, runner); });
    }

    SettingsFixture fixture;
    PlainMessage message;
    PgpOptionsDialog dialog{fixture.state, fixture.settings, message};
};

}  // namespace

// The first run's user ID is offered from the secret keys GnuPG has, listed through the shipped
// launchers and nimbrel-pgp: one throwaway home holds the user's secret key and a stranger's
// public key, the other only the stranger's public key.
class TestOwnKeysGnupg : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void listsOnlySecretKeys_data();
    void listsOnlySecretKeys();
    void firstRunDialogOffersTheKey();
    void noKeySaysHowToMakeOne();

  private:
    void useHome(const GnupgHome& home) { qputenv("GNUPGHOME", home.path().toLocal8Bit()); }

    QTemporaryDir m_pgpFolder;
    std::unique_ptr<GnupgHome> m_withKey;
    std::unique_ptr<GnupgHome> m_withoutKey;
    SystemChildProcessRunner m_runner;
};

void TestOwnKeysGnupg::initTestCase() {
    const QString pgp = qEnvironmentVariable("NIMBREL_PGP");
    QVERIFY2(QFileInfo(pgp).isExecutable(), "NIMBREL_PGP must name the built nimbrel-pgp");
    qputenv("NIMBREL_PGP_BATCH", "1");
    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
    for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        QVERIFY(QFile::copy(data + launcher, m_pgpFolder.filePath(launcher)));
    }

    GnupgHome stranger;
    QVERIFY(!stranger.makeKey(Stranger, u"future-default"_s).isEmpty());
    QByteArray strangerKey;
    QCOMPARE(stranger.gpg({u"--armor"_s, u"--export"_s, Stranger}, &strangerKey), 0);
    QVERIFY(!strangerKey.isEmpty());
    const QString keyFile = m_pgpFolder.filePath(u"stranger.asc"_s);
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(strangerKey) == strangerKey.size());
    file.close();

    m_withKey = std::make_unique<GnupgHome>();
    m_withoutKey = std::make_unique<GnupgHome>();
    QVERIFY(!m_withKey->makeKey(Own, u"future-default"_s).isEmpty());
    for (const GnupgHome* home : {m_withKey.get(), m_withoutKey.get()}) {
        QCOMPARE(home->gpg({u"--import"_s, keyFile}), 0);
    }
}

void TestOwnKeysGnupg::listsOnlySecretKeys_data() {
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QStringList>("userIds");
    QTest::newRow("a secret key and a public one") << true << QStringList{Own};
    QTest::newRow("public keys only") << false << QStringList();
}

void TestOwnKeysGnupg::listsOnlySecretKeys() {
    QFETCH(bool, withKey);
    QFETCH(QStringList, userIds);
    useHome(withKey ? *m_withKey : *m_withoutKey);
    const auto listings = [] { return QDir::temp().entryList({u"nimbrel-seckeys-*"_s}); };
    const QStringList listingsBefore = listings();

    const OwnKeyList keys = ListOwnKeys(m_pgpFolder.path(), m_runner);

    QVERIFY2(keys.listed, qPrintable(keys.reason));
    QCOMPARE(keys.userIds, userIds);
    QCOMPARE(listings(), listingsBefore);

    // Where there is no PGP program, the list says why instead of claiming there are no keys.
    const OwnKeyList nowhere = ListOwnKeys(m_pgpFolder.filePath(u"missing"_s), m_runner);
    QVERIFY(!nowhere.listed);
    QVERIFY(nowhere.userIds.isEmpty());
    QVERIFY(OwnKeyListNote(nowhere).contains(nowhere.reason));
    QVERIFY(!nowhere.reason.isEmpty());
}

void TestOwnKeysGnupg::firstRunDialogOffersTheKey() {
    useHome(*m_withKey);
    OfferingDialog offering(m_pgpFolder.path(), m_runner);
    PgpOptionsDialog& dialog = offering.dialog;

    auto* list = control<QListWidget>(dialog, "List1");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), Own);
    QCOMPARE(control<QLineEdit>(dialog, "Text2")->text(), Own);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(list->isVisible());
    QVERIFY(!control<QLabel>(dialog, "Label8")->text().contains(MakeKeyCommand));

    // OK stores the offered user ID as the user's own.
    control<QPushButton>(dialog, "Command2")->click();
    QCOMPARE(offering.fixture.state.OwnKeyId, u"\""_s + Own + u"\""_s);
}

// Without a secret key the chooser says so and gives the command that makes one; once the
// user has made it, "Look again" offers it.
void TestOwnKeysGnupg::noKeySaysHowToMakeOne() {
    GnupgHome fresh;
    useHome(fresh);
    OfferingDialog offering(m_pgpFolder.path(), m_runner);
    PgpOptionsDialog& dialog = offering.dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto* note = control<QLabel>(dialog, "Label8");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(MakeKeyCommand), qPrintable(note->text()));
    QVERIFY(!control<QListWidget>(dialog, "List1")->isVisible());
    QCOMPARE(control<QLineEdit>(dialog, "Text2")->text(), QString());

    QVERIFY(!fresh.makeKey(Own, u"future-default"_s).isEmpty());
    control<QPushButton>(dialog, "Command3")->click();
    QVERIFY(control<QListWidget>(dialog, "List1")->isVisible());
    QCOMPARE(control<QLineEdit>(dialog, "Text2")->text(), Own);
    QVERIFY(!note->text().contains(MakeKeyCommand));
}

QTEST_MAIN(TestOwnKeysGnupg)
#include "test_own_keys_gnupg.moc"
