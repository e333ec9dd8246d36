// The statistics update window against an HTTP server of the tests on loopback: the addresses
// it keeps, its progress, its result, and Cancel while a source is slow.

#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsSources.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/StatisticsUpdateDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SettingsFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Published =
    "$remailer{\"dizum\"} = \"<remailer@dizum.example> cpunk pgp\";\n\n"
    "Last update: Fri 25 Dec 2026 08:00:02 GMT\n"
    "remailer  email address                        history  latency  uptime\n"
    "-----------------------------------------------------------------------\n"
    "dizum    remailer@dizum.example               ++++++++++++  1:10:43 100.00%\n";

struct DialogFixture {
    SettingsFixture settings;
    PlainMessage message;
    HttpTestServer server;
    std::unique_ptr<StatisticsUpdateDialog> dialog;

    DialogFixture() {
        settings.writeDataFile(u"CPMAILERS.TXT"_s, "old\r\nh\r\nr\r\n         old@r.example\r\n");
        settings.writeDataFile(u"RMINFO.TXT"_s, "old\r\n<old@r.example> cpunk\r\n");
        LoadRemailerList(settings.state);
        LoadRemailerCaps(settings.state);
        server.pages.insert(u"/rlist.txt"_s, {Published});
        server.pages.insert(u"/slow.txt"_s, {Published, 200, true});
    }

    void open() {
        dialog = std::make_unique<StatisticsUpdateDialog>(settings.state, message,
                                                          settings.settings, settings.prompts);
        dialog->show();
    }
    QString status() const { return control<QLabel>(*dialog, "Label4")->text(); }
};

}  // namespace

class TestStatisticsUpdateDialog : public QObject {
    Q_OBJECT
  private slots:
    void updatesAndKeepsTheAddresses();
    void cancelStopsASlowSource();
};

void TestStatisticsUpdateDialog::updatesAndKeepsTheAddresses() {
    DialogFixture f;
    QVERIFY(f.server.listen());
    const QString url = f.server.url(u"/rlist.txt"_s);
    WriteStatisticsSources(f.settings.settings, {url, u"http://127.0.0.1:1/old"_s});
    f.open();
    QCOMPARE(f.dialog->windowTitle(), u"Update Remailer Statistics"_s);
    QCOMPARE(control<QLineEdit>(*f.dialog, "Text1")->text(), url);
    control<QLineEdit>(*f.dialog, "Text2")->setText(url);

    press(*f.dialog, "Command1");
    QVERIFY(!control<QPushButton>(*f.dialog, "Command1")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(f.dialog->result(), int(QDialog::Accepted), 10000);

    QCOMPARE(f.settings.prompts.records.size(), 1);
    QCOMPARE(f.settings.prompts.records.first().title, u"Update Remailer Statistics"_s);
    QCOMPARE(f.settings.prompts.records.first().icon, PromptIcon::Information);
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
    WriteStatisticsSources(f.settings.settings, {url, url});
    f.open();
    press(*f.dialog, "Command1");
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requested.contains(u"/slow.txt"_s), 10000);

    // The first Cancel stops the fetch and says so; the window stays for another try.
    press(*f.dialog, "Command2");
    QCOMPARE(f.status(), u"The update was cancelled.  The remailer files were not changed."_s);
    QVERIFY(f.dialog->isVisible());
    QVERIFY(control<QPushButton>(*f.dialog, "Command1")->isEnabled());
    QVERIFY(f.settings.prompts.records.isEmpty());
    QCOMPARE(f.settings.state.List1, QStringList{u"old@r.example"_s});

    press(*f.dialog, "Command2");
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestStatisticsUpdateDialog)
#include "test_statistics_update_dialog.moc"
