// The statistics update window against an HTTP server of the tests on loopback: the addresses
// it keeps, its progress, its result, Cancel while a source is slow, and the key step with real
// gpg and nimbrel-pgp.

#include "core/pgp/PgpDriver.h"
#include "core/remailers/RemailerKeys.h"
#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsSources.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/RemailerKeysDialog.h"
#include "gui/dialogs/StatisticsUpdateDialog.h"
#include "platform/ChildProcess.h"
#include "tests/support/DialogInput.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/RemailerKeyRingFixture.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/SettingsFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Drives the statistics update window from its address fields to its final message, with pages
// served by a local HTTP server. DialogFixture starts from an old remailer list, so a test can
// tell a finished update from an untouched one. A test stores the source addresses, opens the
// dialog, presses Command1 and then waits while events are handled, as the update goes on after
// the press. The key tests share updateWithKeyRing, which also answers the key list that opens
// during the update.
const QByteArray Published =
    "$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk pgp\";\n\n"
    "Last update: Fri 25 Dec 2026 08:00:02 GMT\n"
    "remailer  email address                        history  latency  uptime\n"
    "-----------------------------------------------------------------------\n"
    "dizum    remailer@dizum.example               ++++++++++++  1:10:43 100.00%\n";

// Member order matters: pgp, keys and the dialog are built from the members above them. The dialog
// stands last, so it is destroyed before the objects it was given.
struct DialogFixture {
    SettingsFixture settings;
    PlainMessage message;
    HttpTestServer server;
    SystemChildProcessRunner runner;
    ScriptedEngineDialogs dialogs{settings.state};
    MemoryClipboard clipboard;
    PgpDriver pgp{settings.state, message, dialogs, settings.prompts, clipboard, runner};
    RemailerKeys keys{settings.state, runner, pgp};
    std::unique_ptr<StatisticsUpdateDialog> dialog;

    DialogFixture() {
        // The address starts after nine characters, the same column as in the table row of
        // Published.
        settings.writeDataFile(u"CPMAILERS.TXT"_s, "old\r\nh\r\nr\r\n         old@r.example\r\n");
        settings.writeDataFile(u"RMINFO.TXT"_s, "old\r\n<old@r.example> cpunk\r\n");
        LoadRemailerList(settings.state);
        LoadRemailerCaps(settings.state);
        server.pages.insert(u"/rlist.txt"_s, {Published});
        // Same body as the page above, so only the way it is served differs. The cancel test needs
        // this fetch to be still unfinished when it presses the button.
        server.pages.insert(u"/slow.txt"_s, {Published, 200, true});
    }

    // Store the sources before calling this: the tests find them in the address fields as soon as
    // it returns.
    void open() {
        dialog = std::make_unique<StatisticsUpdateDialog>(
            settings.state, message, settings.settings, settings.prompts, keys);
        dialog->show();
    }
    // Usable only after open(), as the dialog pointer is null until then.
    QString status() const { return control<QLabel>(*dialog, "Label4")->text(); }
};

}  // namespace

class TestStatisticsUpdateDialog : public QObject {
    Q_OBJECT
  private slots:
    void updatesAndKeepsTheAddresses();
    void cancelStopsASlowSource();
    void keyStepAddsTheConfirmedKeys();
    void keyStepFailuresKeepTheUpdate_data();
    void keyStepFailuresKeepTheUpdate();

  private:
    // Runs an update with a key ring source; the dialog's answer to the key list runs in it.
    void updateWithKeyRing(DialogFixture& f, const QByteArray& ring,
                           const ModalAnswer::Answer& keyList);

    // Filled by the first updateWithKeyRing call and kept for later ones, since Qt Test runs all
    // the test functions on one object.
    RemailerKeyRingFixture m_published;
};

void TestStatisticsUpdateDialog::updatesAndKeepsTheAddresses() {
    DialogFixture f;
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/rlist.txt"_s);
    WriteStatisticsSources(f.settings.settings, {url, u"http://127.0.0.1:1/old"_s, {}});
    f.open();
    QCOMPARE(f.dialog->windowTitle(), u"Update Remailer Statistics"_s);
    QCOMPARE(control<QLineEdit>(*f.dialog, "Text1")->text(), url);
    // The stored second address points to port 1, where no page is served. Typing over it shows
    // that the update uses the fields as they stand at the press, not the stored values.
    control<QLineEdit>(*f.dialog, "Text2")->setText(url);

    press(*f.dialog, "Command1");
    // Checked before any further events are handled, while the update is still under way.
    QVERIFY(!control<QPushButton>(*f.dialog, "Command1")->isEnabled());
    // A new dialog's result is 0, the same as Rejected, so waiting for Accepted can't succeed too
    // early.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialog->result(), int(QDialog::Accepted), 10000);

    QCOMPARE(f.settings.prompts.records.size(), 1);
    QCOMPARE(f.settings.prompts.records.first().title, u"Update Remailer Statistics"_s);
    QCOMPARE(f.settings.prompts.records.first().icon, PromptIcon::Information);
    // One table row in Published gives the 1 remailer, and its one $remailer line gives the 1
    // capability line.
    QCOMPARE(f.settings.prompts.records.first().text,
             u"The remailer statistics were updated: 1 remailers, 1 capability lines."_s);
    QCOMPARE(control<QProgressBar>(*f.dialog, "ProgressBar1")->value(), 100);
    QCOMPARE(ReadStatisticsSources(f.settings.settings).statisticsUrl, url);
    QVERIFY(f.message.selectorItems().last().startsWith(u"remailer@dizum.example"_s));
}

void TestStatisticsUpdateDialog::cancelStopsASlowSource() {
    DialogFixture f;
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/slow.txt"_s);
    WriteStatisticsSources(f.settings.settings, {url, url, {}});
    f.open();
    press(*f.dialog, "Command1");
    // Waits until the server has seen the request, so that Cancel meets a fetch in progress and
    // not one yet to be sent.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requested.contains(u"/slow.txt"_s), 10000);

    // The first Cancel stops the fetch and says so; the window stays for another try.
    press(*f.dialog, "Command2");
    QCOMPARE(f.status(), u"The update was cancelled.  The remailer files were not changed."_s);
    QVERIFY(f.dialog->isVisible());
    QVERIFY(control<QPushButton>(*f.dialog, "Command1")->isEnabled());
    QVERIFY(f.settings.prompts.records.isEmpty());
    // The list in memory must still be the one loaded by the fixture, although the slow page
    // carries dizum.
    QCOMPARE(f.settings.state.List1, QStringList{u"old@r.example"_s});

    // With no fetch running, the same button now closes the window.
    press(*f.dialog, "Command2");
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
}

// The caller sets GNUPGHOME first, because the update runs the real programs against that key
// ring. The sources and the PGP settings are in place before the dialog opens.
void TestStatisticsUpdateDialog::updateWithKeyRing(DialogFixture& f, const QByteArray& ring,
                                                   const ModalAnswer::Answer& keyList) {
    if (m_published.ring.isEmpty()) {
        const QString problem = m_published.make();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // These two calls change the environment of the whole test process and stay in force for later
    // tests.
    qputenv("NIMBREL_PGP_BATCH", "1");
    qunsetenv("COMSPEC");
    f.settings.state.PgpPath = m_published.pgpFolder.path();
    f.settings.state.PgpTempFile = u"nimbrel"_s;
    f.settings.state.ViaCryptFlag = u"false"_s;
    // Takes the place of the page the fixture put at this path; this one lists both dizum and
    // frell, so keys of both can be offered.
    f.server.pages.insert(u"/rlist.txt"_s, {RemailerKeyRingFixture::Published});
    f.server.pages.insert(u"/pubring.asc"_s, {ring});
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/rlist.txt"_s);
    WriteStatisticsSources(f.settings.settings, {url, url, f.server.url(u"/pubring.asc"_s)});
    f.open();
    QCOMPARE(control<QLineEdit>(*f.dialog, "Text3")->text(), f.server.url(u"/pubring.asc"_s));
    // Has to exist before the press and stay alive through the wait below, since the key list
    // appears in between.
    ModalAnswer answer(keyList);
    press(*f.dialog, "Command1");
    // Allows a minute instead of ten seconds, because outside programs run during the key step.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialog->result(), int(QDialog::Accepted), 60000);
    QVERIFY(!f.dialog->isVisible());
}

void TestStatisticsUpdateDialog::keyStepAddsTheConfirmedKeys() {
    // A fresh key ring for this test, named in GNUPGHOME before anything runs, keeps imports out
    // of the key ring of whoever runs the tests.
    GnupgHome user;
    qputenv("GNUPGHOME", user.path().toUtf8());
    DialogFixture f;
    QStringList shown;
    // The ring is passed by reference: on first use it is still empty here, and the helper fills
    // it before serving it.
    updateWithKeyRing(f, m_published.ring, [&shown](QDialog& keys) {
        QCOMPARE(keys.objectName(), u"RemailerKeys"_s);
        const auto* rows = control<QTreeWidget>(keys, "List1");
        for (int row = 0; row < rows->topLevelItemCount(); ++row) {
            shown.append(rows->topLevelItem(row)->text(0));
        }
        // The user leaves frell's key out.
        for (int row = 0; row < rows->topLevelItemCount(); ++row) {
            // Rows are found by address, not by index, so the test doesn't depend on the order of
            // keys in the ring.
            if (rows->topLevelItem(row)->text(0) == u"remailer@frell.example"_s) {
                rows->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
            }
        }
        press(keys, "Command1");
    });
    // Sorted for the same reason. Five keys are shown: three refused and two offered.
    shown.sort();
    QCOMPARE(shown, (QStringList{u"not added: names no listed remailer"_s,
                                 u"not added: names no listed remailer"_s,
                                 u"not added: names no listed remailer"_s,
                                 u"remailer@dizum.example"_s, u"remailer@frell.example"_s}));
    QCOMPARE(f.settings.prompts.records.size(), 1);
    QCOMPARE(f.settings.prompts.records.first().icon, PromptIcon::Information);
    // Both remailers count as updated, but of the two offered keys only dizum's stayed ticked,
    // hence 1 key added.
    QCOMPARE(f.settings.prompts.records.first().text,
             u"The remailer statistics were updated: 2 remailers, 2 capability lines.  Remailer "
             "keys added to your key ring: 1."_s);
    QCOMPARE(sortedUserIds(user), QStringList{RemailerKeyRingFixture::Dizum});
    QVERIFY(f.message.selectorItems().last().startsWith(u"remailer@frell.example"_s));
}

// Each report is the tail of the final message. Its two leading spaces separate it from the
// sentence on the updated statistics.
void TestStatisticsUpdateDialog::keyStepFailuresKeepTheUpdate_data() {
    QTest::addColumn<bool>("garbled");
    QTest::addColumn<QString>("report");
    QTest::newRow("cancelled") << false << u"  No remailer keys were added."_s;
    QTest::newRow("garbled ring")
        << true << u"  The remailer keys could not be read: GnuPG found no key in the key ring."_s;
}

void TestStatisticsUpdateDialog::keyStepFailuresKeepTheUpdate() {
    QFETCH(bool, garbled);
    QFETCH(QString, report);
    GnupgHome user;
    qputenv("GNUPGHOME", user.path().toUtf8());
    DialogFixture f;
    const QByteArray ring = garbled ? QByteArray(
                                          "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nnot "
                                          "base64\n-----END PGP PUBLIC KEY BLOCK-----\n")
                                    : m_published.ring;
    updateWithKeyRing(f, ring, [](QDialog& keys) { press(keys, "Command2"); });
    QCOMPARE(f.settings.prompts.records.size(), 1);
    QVERIFY2(f.settings.prompts.records.first().text.contains(report),
             qPrintable(f.settings.prompts.records.first().text));
    // Declining the keys is the user's choice and stays plain information; an unreadable ring
    // earns the warning icon. The helper expects Accepted in both cases.
    QCOMPARE(f.settings.prompts.records.first().icon,
             garbled ? PromptIcon::Exclamation : PromptIcon::Information);
    // Neither way may leave a key behind in the user's ring.
    QCOMPARE(sortedUserIds(user), QStringList());
    // The statistics stay updated whatever became of the keys.
    QVERIFY(f.message.selectorItems().last().startsWith(u"remailer@frell.example"_s));
}

QTEST_MAIN(TestStatisticsUpdateDialog)
#include "test_statistics_update_dialog.moc"
