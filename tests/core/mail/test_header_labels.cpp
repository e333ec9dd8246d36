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
    void viaCryptDisablesTheWindowOptions_data();
    void viaCryptDisablesTheWindowOptions();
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
        state.mailHeader(row) = names.at(row - 1);
        message.setHeaderVisible(row, true);
        message.setHeaderText(row, QStringLiteral("text %1").arg(row));
    }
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

void TestHeaderLabels::viaCryptDisablesTheWindowOptions_data() {
    QTest::addColumn<QString>("viaCrypt");
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("true") << QStringLiteral("true") << false;
    QTest::newRow("false") << QStringLiteral("false") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("capital") << QStringLiteral("True") << true;
}

void TestHeaderLabels::viaCryptDisablesTheWindowOptions() {
    QFETCH(QString, viaCrypt);
    QFETCH(bool, enabledAfter);
    AppState state;
    state.ViaCryptFlag = viaCrypt;
    PlainMessage message;
    message.setEnabled(QStringLiteral("PGPMin"), true);
    message.setEnabled(QStringLiteral("PGPClose"), true);
    message.setChecked(QStringLiteral("PGPMin"), true);

    ApplyHeaderLabels(message, state);

    QCOMPARE(message.isEnabled(QStringLiteral("PGPMin")), enabledAfter);
    QCOMPARE(message.isEnabled(QStringLiteral("PGPClose")), enabledAfter);
    // Only the enabled state is touched here; the check mark stays.
    QVERIFY(message.isChecked(QStringLiteral("PGPMin")));
}

QTEST_GUILESS_MAIN(TestHeaderLabels)
#include "test_header_labels.moc"
