/*
 * Tests the dialog that reads gateways from USENET.TXT in the program directory and adds the
 * chosen one to the newsgroup in To:. GatewayFixture writes the file and puts the state and the
 * message into gateway mode before the dialog is built. OK extends To: and keeps that mode. Cancel
 * leaves To: alone and switches both the message's check marks and state.NewsPostType back to
 * none.
 */
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/NewsGatewayDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/WidgetLookup.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The first line is the date for the caption and the later lines are list entries. The blank line
// is deliberate: it must stay as an entry of its own. Each gateway starts with "@" or "." because
// it is attached directly to the newsgroup name.
const QByteArray Gateways =
    "March 14, 1996\r\n"
    "@news.example.org\r\n"
    "\r\n"
    ".mail2news@gate.example.net\r\n";

// A program directory, the Newsgroups menu as the gateway command leaves it, and a newsgroup
// typed into To:.
struct GatewayFixture {
    // Each fixture has its own directory, deleted along with it, so two fixtures can exist side by
    // side in one test.
    QTemporaryDir directory;
    AppState state;
    PlainMessage message;

    // contents: USENET.TXT as it is written; none when it is missing.
    explicit GatewayFixture(const std::optional<QByteArray>& contents) {
        // An empty byte array still creates a file of zero bytes. Only nullopt leaves the
        // directory without one.
        if (contents) {
            QFile file(directory.filePath(u"USENET.TXT"_s));
            // A constructor can't use QVERIFY to end the test, so a failed or short write stops
            // the whole run. The file is closed at the end of this block, before a dialog reads
            // it.
            if (!file.open(QIODevice::WriteOnly) || file.write(*contents) != contents->size()) {
                qFatal("cannot write USENET.TXT");
            }
        }
        state.ProgramDirectory = directory.path();
        state.NewsPostType = NewsGateway;
        message.setChecked(u"USENETNone"_s, false);
        message.setChecked(u"USENETGate"_s, true);
        message.setToText(u"alt.privacy"_s);
    }
};

// Collects the rows from top to bottom, blank ones included, so the order and the gaps can be
// compared.
QStringList entries(const NewsGatewayDialog& dialog) {
    const auto* list = control<QListWidget>(dialog, "List1");
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.append(list->item(row)->text());
    }
    return texts;
}

}  // namespace

class TestGateways : public QObject {
    Q_OBJECT
  private slots:
    void listsTheGateways_data();
    void listsTheGateways();
    void okAppendsTheGatewayToTo_data();
    void okAppendsTheGatewayToTo();
    void okWaitsForAGateway();
    void cancelReturnsToNone_data();
    void cancelReturnsToNone();
};

// The contents are wrapped in std::optional explicitly, because a value in a row must have exactly
// the type of its column. The sample file gives three entries, the second empty, and its final
// line break adds no fourth.
void TestGateways::listsTheGateways_data() {
    QTest::addColumn<std::optional<QByteArray>>("contents");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("gateways");
    QTest::newRow("date and gateways")
        << std::optional<QByteArray>(Gateways) << u"last updated: March 14, 1996"_s
        << QStringList{u"@news.example.org"_s, QString(), u".mail2news@gate.example.net"_s};
    QTest::newRow("only the date line") << std::optional<QByteArray>("March 14, 1996\r\n")
                                        << u"last updated: March 14, 1996"_s << QStringList{};
    QTest::newRow("empty file") << std::optional<QByteArray>("") << u"last updated: "_s
                                << QStringList{};
    // Having no file is treated like an empty one: no date, no entries and no failure.
    QTest::newRow("missing file") << std::optional<QByteArray>() << u"last updated: "_s
                                  << QStringList{};
}

void TestGateways::listsTheGateways() {
    QFETCH(std::optional<QByteArray>, contents);
    QFETCH(QString, caption);
    QFETCH(QStringList, gateways);
    GatewayFixture f(contents);

    NewsGatewayDialog dialog(f.state, f.message);

    QCOMPARE(dialog.windowTitle(), u"USENET Gateways"_s);
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(),
             u"Select the e-mail to USENET newsgroup gateway you'd like to use.  Remember, you "
             "need to specify an anonymous remailer for the post to appear anonymously."_s);
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(), caption);
    QCOMPARE(entries(dialog), gateways);
    // QFontInfo describes the font actually in use, where QFont would only repeat what was asked
    // for.
    QVERIFY(QFontInfo(control<QListWidget>(dialog, "List1")->font()).fixedPitch());
}

void TestGateways::okAppendsTheGatewayToTo_data() {
    QTest::addColumn<int>("row");  // -1: the selection as the dialog opens
    QTest::addColumn<QString>("to");
    QTest::newRow("gateway") << 0 << u"alt.privacy@news.example.org"_s;
    QTest::newRow("other gateway") << 2 << u"alt.privacy.mail2news@gate.example.net"_s;
    // The first gateway, drawn as the current row, is selected for real.
    QTest::newRow("as it opens") << -1 << u"alt.privacy@news.example.org"_s;
}

void TestGateways::okAppendsTheGatewayToTo() {
    QFETCH(int, row);
    QFETCH(QString, to);
    GatewayFixture f(Gateways);
    NewsGatewayDialog dialog(f.state, f.message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // For -1 no entry is clicked, so OK has to work with the selection the dialog made itself.
    if (row >= 0) {
        clickEntry(dialog, "List1", row);
    }
    press(dialog, "Command1");

    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.message.toText(), to);
    // The gateway route stays chosen.
    QVERIFY(f.message.isChecked(u"USENETGate"_s));
    QCOMPARE(f.state.NewsPostType, NewsGateway);
}

// OK must be disabled in two cases: when the file offers no gateway, and when there are gateways
// but none is selected.
void TestGateways::okWaitsForAGateway() {
    GatewayFixture f(QByteArray("March 14, 1996\r\n"));
    NewsGatewayDialog dialog(f.state, f.message);
    dialog.show();

    QVERIFY(!control<QPushButton>(dialog, "Command1")->isEnabled());

    GatewayFixture g(Gateways);
    NewsGatewayDialog chosen(g.state, g.message);
    chosen.show();
    // clearSelection() keeps the current row, so the button has to follow the selection and not
    // the current row.
    control<QListWidget>(chosen, "List1")->clearSelection();
    QVERIFY(!control<QPushButton>(chosen, "Command1")->isEnabled());
}

void TestGateways::cancelReturnsToNone_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// An entry is clicked first, to show that choosing a gateway has no effect on To: until OK. Cancel
// and Escape must end the same way.
void TestGateways::cancelReturnsToNone() {
    QFETCH(bool, escape);
    GatewayFixture f(Gateways);
    NewsGatewayDialog dialog(f.state, f.message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickEntry(dialog, "List1", 0);

    cancel(dialog, "Command2", escape);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.message.toText(), u"alt.privacy"_s);
    QVERIFY(!f.message.isChecked(u"USENETGate"_s));
    QVERIFY(f.message.isChecked(u"USENETNone"_s));
    QCOMPARE(f.state.NewsPostType, NewsNone);
}

QTEST_MAIN(TestGateways)
#include "test_news_gateway_dialog.moc"
