// Type II keys from pubring.mix: each key is taken only when its block is whole, its key ID is
// the digest of the key it carries, and type2.list (when given) lists it with the same line.

#include "core/remailers/mix/MixKeyRing.h"
#include "tests/support/MixTestRemailer.h"

#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Made on first use and kept for the whole run, so entries, list lines and key IDs taken in
// different tests belong to the same key.
const MixTestRemailer& alpha() {
    static const MixTestRemailer made(u"alpha"_s);
    return made;
}
// Size and flags are given explicitly because readsEachEntry checks for 1024 bits and "CNm".
const MixTestRemailer& beta() {
    static const MixTestRemailer made(u"beta"_s, 1024, u"CNm"_s);
    return made;
}

}  // namespace

class TestMixKeyRing : public QObject {
    Q_OBJECT

  private slots:
    void readsEachEntry() {
        // The leading comment line must be skipped silently: it yields neither a key nor a
        // refusal.
        const MixKeyRing ring =
            readMixKeyRing("# comment line\n" + alpha().pubringEntry() + beta().pubringEntry());
        QCOMPARE(ring.refused, QStringList());
        QCOMPARE(ring.keys.size(), 2);
        const MixKey& key = ring.keys.at(1);
        QCOMPARE(key.name, u"beta"_s);
        QCOMPARE(key.address, u"beta@mix.test"_s);
        QCOMPARE(key.keyId, beta().keyId());
        QCOMPARE(key.version, u"2:3.1"_s);
        QCOMPARE(key.flags, u"CNm"_s);
        QCOMPARE(key.validFrom, QDate(2026, 12, 1));
        QCOMPARE(key.expires, QDate(2027, 12, 1));
        QCOMPARE(key.rsa.bits(), 1024);
        QCOMPARE(key.listLine().toLatin1(), beta().listLine());
        // named() takes the full address or the short name and returns a pointer into ring.keys,
        // so the result is good only while that list is unchanged. An unknown name gives nullptr.
        QCOMPARE(ring.named(u"beta@mix.test"_s), &ring.keys.at(1));
        QCOMPARE(ring.named(u"alpha"_s), &ring.keys.at(0));
        QCOMPARE(ring.named(u"gamma"_s), nullptr);
    }

    void refusesKeysThatDoNotMatch_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("reason");
        // Each row below starts from this intact entry or a copy already altered, and expects the
        // reason for that one kind of damage.
        const QByteArray good = alpha().pubringEntry();
        const QByteArray id = alpha().keyId().toLatin1();
        const QByteArray otherId = beta().keyId().toLatin1();

        QByteArray listedOther = good;
        // The ID stands twice in an entry, first in the list line and then in the block. Only the
        // first is changed here, so the two disagree.
        listedOther.replace(listedOther.indexOf(id), id.size(), otherId);
        QTest::newRow("list line names another key")
            << listedOther << u"another key ID than its list line"_s;
        QByteArray bothOther = listedOther;
        // The first occurrence is already gone, so this search finds the one in the block. Both
        // IDs now agree, and only the digest of the key can expose them.
        bothOther.replace(bothOther.indexOf(id), id.size(), otherId);
        QTest::newRow("key ID is not the key's digest")
            << bothOther << u"does not match its key ID"_s;
        QByteArray damaged = good;
        // The searched text is 5 bytes long, so adding 10 lands on the sixth character after the
        // length line. An asterisk is not in the base64 alphabet.
        const qsizetype inKey = damaged.indexOf("\n258\n") + 10;
        damaged[inKey] = '*';
        QTest::newRow("base64 damaged") << damaged << u"damaged"_s;
        QByteArray shorter = good;
        shorter.replace("\n258\n", "\n257\n");
        QTest::newRow("length wrong") << shorter << u"damaged"_s;
        QByteArray open = good;
        open.replace("-----End Mix Key-----", "");
        QTest::newRow("no end line") << open << u"has no end"_s;
        QByteArray badDate = good;
        badDate.replace("2026-12-01 2027-12-01", "2026-12-01 someday");
        QTest::newRow("unreadable date") << badDate << u"unreadable date"_s;
    }
    void refusesKeysThatDoNotMatch() {
        QFETCH(QByteArray, entry);
        QFETCH(QString, reason);
        // An intact key follows the bad one. It must still be read, even when alpha's block has no
        // end line and could swallow it.
        const MixKeyRing ring = readMixKeyRing(entry + beta().pubringEntry());
        QCOMPARE(ring.keys.size(), 1);
        QCOMPARE(ring.keys.first().name, u"beta"_s);
        QCOMPARE(ring.refused.size(), 1);
        QVERIFY2(ring.refused.first().startsWith(u"alpha (alpha@mix.test): "_s),
                 qPrintable(ring.refused.first()));
        QVERIFY2(ring.refused.first().contains(reason), qPrintable(ring.refused.first()));
    }

    void checksKeysAgainstTheList() {
        const QByteArray pubring = alpha().pubringEntry() + beta().pubringEntry();
        const QByteArray betaId = beta().keyId().toLatin1();
        const QByteArray list =
            alpha().listLine() + "\n" + beta().listLine().replace(betaId, betaId.toUpper());
        MixKeyRing ring = readMixKeyRing(pubring, &list);
        QCOMPARE(ring.refused, QStringList());  // key IDs may be written in capitals
        QCOMPARE(ring.keys.size(), 2);

        const QByteArray onlyAlpha = alpha().listLine() + "\n";
        ring = readMixKeyRing(pubring, &onlyAlpha);
        QCOMPARE(ring.keys.size(), 1);
        QCOMPARE(ring.refused,
                 QStringList{u"beta (beta@mix.test): type2.list does not list it."_s});

        // The key ID still matches, so the refusal has to come from comparing the rest of the
        // line, here the version.
        QByteArray otherVersion = onlyAlpha + beta().listLine().replace("2:3.1", "2:3.0");
        ring = readMixKeyRing(pubring, &otherVersion);
        QCOMPARE(ring.refused,
                 QStringList{u"beta (beta@mix.test): its key does not match its line in "
                             u"type2.list."_s});
    }
};

QTEST_GUILESS_MAIN(TestMixKeyRing)
#include "test_mix_key_ring.moc"
