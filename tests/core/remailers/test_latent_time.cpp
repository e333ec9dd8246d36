// The latent times the advanced options accept: the forms remailers read, and a reason that
// names them for everything else.

#include "core/remailers/AdvancedOptions.h"

#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestLatentTime : public QObject {
    Q_OBJECT
  private slots:
    void readByRemailers_data();
    void readByRemailers();
};

void TestLatentTime::readByRemailers_data() {
    QTest::addColumn<QString>("latent");
    QTest::addColumn<bool>("accepted");
    const QStringList accepted{u"+0:30"_s,  u"+2:00"_s,   u"+12:00"_s, u"+99:59"_s,
                               u"+5:00r"_s, u"+10:30r"_s, u"17:00"_s,  u"00:00"_s,
                               u"23:59"_s,  u"9:15"_s,    u"17:00r"_s, u" +2:00 "_s};
    for (const QString& latent : accepted) {
        QTest::addRow("accepted %s", qPrintable(latent)) << latent << true;
    }
    // Words, a missing or third digit, minutes past 59, a clock past 23, other suffixes: a
    // remailer would read each as some other time or not at all.
    const QStringList refused{u"tomorrow"_s, u""_s,        u"+2"_s,      u"2"_s,     u"+2:0"_s,
                              u"+2:000"_s,   u"+100:00"_s, u"+2:60"_s,   u"24:00"_s, u"25:00"_s,
                              u"+2:00R"_s,   u"+2:00rr"_s, u"+2:00 r"_s, u"-1:00"_s, u"+ 2:00"_s,
                              u"+2.00"_s,    u"+٢:٠٠"_s};
    for (const QString& latent : refused) {
        QTest::addRow("refused \"%s\"", qPrintable(latent)) << latent << false;
    }
}

void TestLatentTime::readByRemailers() {
    QFETCH(QString, latent);
    QFETCH(bool, accepted);
    const QString refusal = LatentTimeRefusal(latent);
    QCOMPARE(refusal.isEmpty(), accepted);
    if (!accepted) {
        // The refusal repeats what was typed and names every form remailers read.
        for (const QString& part : {u"\""_s + latent + u"\""_s, u"+H:MM"_s, u"+HH:MM"_s, u"HH:MM"_s,
                                    u"with an r after it"_s}) {
            QVERIFY2(refusal.contains(part), qPrintable(refusal));
        }
    }
}

QTEST_MAIN(TestLatentTime)
#include "test_latent_time.moc"
