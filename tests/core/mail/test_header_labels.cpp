/*
 * Checks that ApplyHeaderLabels shows, hides and captions the six header rows of a message
 * according to the names in the application state. A data row supplies six names; the test stores
 * them, fills the message rows, applies the labels once and then compares visibility, caption and
 * text row by row.
 */
#include "core/mail/HeaderLabels.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"

#include <QTest>

using namespace nimbrel;

class TestHeaderLabels : public QObject {
    Q_OBJECT
  private slots:
    void rowsFollowTheHeaderNames_data();
    void rowsFollowTheHeaderNames();
};

void TestHeaderLabels::rowsFollowTheHeaderNames_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("three rows named") << QStringList{
        QStringLiteral("To:"), QStringLiteral("Subject:"), QStringLiteral("CC:"), {}, {}, {}};
    QTest::newRow("all six") << QStringList{
        QStringLiteral("To:"),   QStringLiteral("CC:"),      QStringLiteral("BCC:"),
        QStringLiteral("From:"), QStringLiteral("Subject:"), QStringLiteral("Reply-To:")};
    QTest::newRow("gaps") << QStringList{{}, QStringLiteral("Subject:"),    {},
                                         {}, QStringLiteral("Newsgroups:"), {}};
    QTest::newRow("none") << QStringList{{}, {}, {}, {}, {}, {}};
}

void TestHeaderLabels::rowsFollowTheHeaderNames() {
    QFETCH(QStringList, names);
    AppState state;
    PlainMessage message;
    for (int row = 1; row <= 6; ++row) {
        // Rows count from 1 and the list from 0, so row 6 takes names.at(5).
        state.mailHeader(row) = names.at(row - 1);
        // The row starts out visible, so the check on an unnamed row passes only if
        // ApplyHeaderLabels has hidden it.
        message.setHeaderVisible(row, true);
        message.setHeaderText(row, QStringLiteral("text %1").arg(row));
    }
    // Read before the labels are applied, because a first row without a name must still carry this
    // caption afterwards.
    const QString designCaption = message.headerCaption(1);

    ApplyHeaderLabels(message, state);

    for (int row = 1; row <= 6; ++row) {
        const QString& name = names.at(row - 1);
        QCOMPARE(message.headerVisible(row), !name.isEmpty());
        if (!name.isEmpty()) {
            QCOMPARE(message.headerCaption(row), name);
        }
        // A hidden row keeps what was typed into it.
        QCOMPARE(message.headerText(row), QStringLiteral("text %1").arg(row));
    }
    if (names.at(0).isEmpty()) {
        QCOMPARE(message.headerCaption(1), designCaption);
    }
}

QTEST_GUILESS_MAIN(TestHeaderLabels)
#include "test_header_labels.moc"
