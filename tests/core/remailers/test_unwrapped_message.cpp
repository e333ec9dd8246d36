// Which bodies already carry a remailer's block, so that Send hands them on without asking.

#include "core/remailers/UnwrappedMessage.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"

#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Gives each sample body to StartsWithRemailerBlock and then, set on a PlainMessage, to
// IsUnwrappedForChosenRoute. A single expected value per row drives both checks, so the two
// functions cannot drift apart unnoticed. The second function also depends on which selector entry
// is chosen, so it is asked twice for each body.
class TestUnwrappedMessage : public QObject {
    Q_OBJECT
  private slots:
    void remailerBlockAtTheTop_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("wrapped");
        const QString text = u"Bring the map."_s + CRLF;
        QTest::newRow("forwarding block")
            << u":: "_s + CRLF + u"Request-Remailing-To: r@x.example"_s + CRLF + CRLF + text
            << true;
        QTest::newRow("encrypted layer")
            << u"::"_s + CRLF + u"Encrypted: PGP"_s + CRLF + CRLF + u"-----BEGIN PGP"_s << true;
        QTest::newRow("X-Anon, no colons") << u"X-Anon-To: r@x.example"_s + CRLF + text << true;
        QTest::newRow("Anon-To typed by hand, after empty lines")
            << CRLF + CRLF + u"anon-to: r@x.example"_s + CRLF + text << true;
        QTest::newRow("plain text") << text << false;
        QTest::newRow("empty") << QString() << false;
        // Only the top of the body counts. The header is one that the first row accepts, but
        // ordinary text stands before it here.
        QTest::newRow("block further down is not read")
            << text + u"::"_s + CRLF + u"Request-Remailing-To: r@x.example"_s + CRLF << false;
        QTest::newRow("a message encrypted to its recipient")
            << u"-----BEGIN PGP MESSAGE-----"_s + CRLF << false;
        QTest::newRow("colons in the text") << u":: and so on"_s + CRLF << false;
    }

    void remailerBlockAtTheTop() {
        QFETCH(QString, body);
        QFETCH(bool, wrapped);
        QCOMPARE(StartsWithRemailerBlock(body), wrapped);

        PlainMessage message;
        message.setBodyText(body);
        message.clearSelector();
        message.addSelectorItem(u"none"_s);
        message.addSelectorItem(u"chain"_s);
        message.selectSelectorItem(0);
        // With "none" selected the answer must be false whatever the body holds. With "chain"
        // selected it is the opposite of wrapped, so even the empty body counts as unwrapped.
        QVERIFY(!IsUnwrappedForChosenRoute(message));
        message.selectSelectorItem(1);
        QCOMPARE(IsUnwrappedForChosenRoute(message), !wrapped);
    }
};

QTEST_GUILESS_MAIN(TestUnwrappedMessage)
#include "test_unwrapped_message.moc"
