/*
 * Puts text on the real application clipboard through QtClipboard and reads it back through Qt,
 * checking both the line ends and the report of whether the text has been fetched. The second test
 * depends on its order of calls, since reading the clipboard is itself the fetch being waited for.
 */
#include "gui/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The desktop clipboard holds text the way desktop programs expect it: lines end in LF.
class TestQtClipboard : public QObject {
    Q_OBJECT
  private slots:
    void textGoesOnWithLfLineEnds_data();
    void textGoesOnWithLfLineEnds();
    void waitsUntilTheTextIsFetched();
};

void TestQtClipboard::textGoesOnWithLfLineEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("onClipboard");
    QTest::newRow("CR LF body") << u"Dear friend,\r\n\r\nGrüße!\r\n"_s
                                << u"Dear friend,\n\nGrüße!\n"_s;
    // Each lone CR or LF becomes exactly one LF.
    QTest::newRow("lone CR and LF") << u"a\rb\nc"_s << u"a\nb\nc"_s;
    QTest::newRow("one line") << u"friend@example.org"_s << u"friend@example.org"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestQtClipboard::textGoesOnWithLfLineEnds() {
    QFETCH(QString, text);
    QFETCH(QString, onClipboard);
    QtClipboard clipboard;

    clipboard.setText(text);

    QCOMPARE(QGuiApplication::clipboard()->text(), onClipboard);
    QCOMPARE(clipboard.text(), onClipboard);
}

// The hand-over waits for each paste to fetch its text before it loads the next one.
void TestQtClipboard::waitsUntilTheTextIsFetched() {
    QtClipboard clipboard;
    // With no text set yet, there is no fetch to report.
    QVERIFY(!clipboard.waitUntilFetched(std::chrono::milliseconds(0)));
    clipboard.setText(u"To text"_s);
    // Nobody has read the text, so the wait runs out.
    QVERIFY(!clipboard.waitUntilFetched(std::chrono::milliseconds(50)));

    QCOMPARE(QGuiApplication::clipboard()->text(), u"To text"_s);
    QVERIFY(clipboard.waitUntilFetched(std::chrono::milliseconds(0)));

    // New text starts unfetched, whatever happened to the previous one.
    clipboard.setText(u"Subject text"_s);
    QVERIFY(!clipboard.waitUntilFetched(std::chrono::milliseconds(50)));
}

QTEST_MAIN(TestQtClipboard)
#include "test_qt_clipboard.moc"
