/*
 * Checks the settings store against a real file in a temporary directory: what it reads back,
 * which bytes it puts on disk and which boxes a failed write brings. The fixture holds the state
 * with the file path, and a scripted prompt object that records boxes in place of showing them. A
 * test sets the path first, builds its own store on these two, and then looks at the result
 * through the store, the raw file or the prompt records. The number parser, the key table and the
 * start-up defaults are tested as plain functions without a store.
 */
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SmallDisk.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the rows for the slot of the same name without that ending.
class TestSettingsStore : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void missingFileReadsEmpty();
    void readCutTo126();
    void flags_data();
    void flags();
    void flagWrittenAsTrueOrEmpty();
    void failedWriteShowsOneBoxPerKey();
    void fullDiskKeepsTheSettings();
    void manyReadsReadTheFileOnce();
    void leadingNumber_data();
    void leadingNumber();
    void keyTableRowsAreUniqueAndComplete();
    void startupDefaults_data();
    void startupDefaults();

  private:
    QByteArray fileBytes() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    AppState m_state;
    ScriptedPrompts m_prompts;
};

// Qt Test calls this before each test function and before each data row, so no settings file,
// state or recorded box carries over from one to the next.
void TestSettingsStore::init() {
    // Replacing the pointer destroys the previous directory object, which deletes that directory
    // with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = AppState();
    // This has to follow the reset of the state, which would otherwise wipe the path again.
    m_state.SettingsFilePath = m_dir->filePath(m_state.SettingsFileName);
    m_prompts = ScriptedPrompts();
}

// Reads the file past the store, so a test sees what is really on disk. It follows the path now in
// the state, which one test moves to another disk. A file that cannot be opened gives the same
// empty result as an empty file.
QByteArray TestSettingsStore::fileBytes() const {
    QFile file(m_state.SettingsFilePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file is a normal case: text reads as empty, a flag reads as off and no box appears.
// QCOMPARE treats a null and an empty QString as equal, so either would pass.
void TestSettingsStore::missingFileReadsEmpty() {
    SettingsStore store(m_state, m_prompts);
    QCOMPARE(store.ReadSetting(u"PGP Info"_s, u"KeyID"_s), QString());
    QVERIFY(!store.ReadFlag(u"PGP Info"_s, u"PGPSelf"_s));
    QVERIFY(m_prompts.records.isEmpty());
}

void TestSettingsStore::readCutTo126() {
    SettingsStore store(m_state, m_prompts);
    // Two different halves show where the cut falls: of the 200 characters, 100 a and 26 b must
    // come back. The value goes through a write and a read, so the test fixes the result of the
    // round trip and not the step that shortens it.
    const QString value = QString(100, u'a') + QString(100, u'b');
    store.WriteSetting(u"Remailer Info"_s, u"CutMarks"_s, value);
    QCOMPARE(store.ReadSetting(u"Remailer Info"_s, u"CutMarks"_s), value.left(126));
}

// A flag is on for the lower-case word true alone. Blanks around the key and the value are
// ignored, but other spellings, other words and longer words such as truely count as off. In the
// last row a different key is true, which must not switch on PGPSelf.
void TestSettingsStore::flags_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << QByteArray("PGPSelf=true") << true;
    QTest::newRow("blanks around true") << QByteArray("PGPSelf =  true ") << true;
    QTest::newRow("capital T") << QByteArray("PGPSelf=True") << false;
    QTest::newRow("upper case") << QByteArray("PGPSelf=TRUE") << false;
    QTest::newRow("other word") << QByteArray("PGPSelf=yes") << false;
    QTest::newRow("one") << QByteArray("PGPSelf=1") << false;
    QTest::newRow("false") << QByteArray("PGPSelf=false") << false;
    QTest::newRow("empty") << QByteArray("PGPSelf=") << false;
    QTest::newRow("longer") << QByteArray("PGPSelf=truely") << false;
    QTest::newRow("missing") << QByteArray("PGPMin=true") << false;
}

void TestSettingsStore::flags() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, on);
    QFile file(m_state.SettingsFilePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[PGP Info]\r\n" + stored + "\r\n");
    // Closing flushes QFile's buffer. Without it the store could find a file that is still empty.
    file.close();
    SettingsStore store(m_state, m_prompts);
    QCOMPARE(store.ReadFlag(u"PGP Info"_s, u"PGPSelf"_s), on);
}

// An off flag is stored as a key with nothing after the equals sign, so the line stays in the file
// and reads as off.
void TestSettingsStore::flagWrittenAsTrueOrEmpty() {
    SettingsStore store(m_state, m_prompts);
    store.WriteFlag(u"PGP Info"_s, u"PGPSelf"_s, true);
    store.WriteFlag(u"PGP Info"_s, u"PGPEyes"_s, false);
    QCOMPARE(fileBytes(), QByteArray("[PGP Info]\r\nPGPSelf=true\r\nPGPEyes=\r\n"));
    // Changing a value rewrites its line in place: PGPSelf keeps its position ahead of PGPEyes.
    store.WriteFlag(u"PGP Info"_s, u"PGPSelf"_s, false);
    QCOMPARE(fileBytes(), QByteArray("[PGP Info]\r\nPGPSelf=\r\nPGPEyes=\r\n"));
    QVERIFY(m_prompts.records.isEmpty());
}

void TestSettingsStore::failedWriteShowsOneBoxPerKey() {
    // A folder where the file should be: the writer can neither read nor replace it.
    QVERIFY(QDir().mkdir(m_state.SettingsFilePath));
    SettingsStore store(m_state, m_prompts);
    store.WriteSetting(u"Options"_s, u"RealName"_s, u"Alice Example"_s);
    store.WriteFlag(u"PGP Info"_s, u"PGPSelf"_s, false);

    // The boxes come in the order of the two calls. Nothing follows PGPSelf= because the off flag
    // is written as empty text.
    QCOMPARE(m_prompts.messageTexts(),
             (QStringList{u"Bad WritePrivateProfileString RealName=Alice Example"_s,
                          u"Bad WritePrivateProfileString PGPSelf="_s}));
    for (const ScriptedPrompts::Record& record : m_prompts.records) {
        QCOMPARE(record.title, u"Nimbrel"_s);
        QCOMPARE(record.buttons, PromptButtons::Ok);
    }
    // A value that did not reach the file must not be handed back as if it had been saved.
    QCOMPARE(store.ReadSetting(u"Options"_s, u"RealName"_s), QString());
}

// Every step of a write is checked: on a full disk the box comes and the file stays whole.
void TestSettingsStore::fullDiskKeepsTheSettings() {
    SmallDisk disk;
    NIMBREL_REQUIRE_SMALL_DISK(disk);
    // The path moves to the small disk before the store is built, and fileBytes follows it there.
    m_state.SettingsFilePath = disk.filePath(m_state.SettingsFileName);
    SettingsStore store(m_state, m_prompts);
    store.WriteSetting(u"Options"_s, u"RealName"_s, u"Alice Example"_s);
    // The first write comes before the disk is filled, so there is stored content that the failing
    // write could damage.
    const QByteArray stored = fileBytes();
    QCOMPARE(stored, QByteArray("[Options]\r\nRealName=Alice Example\r\n"));
    QVERIFY(disk.fill());

    // The 60000 characters need far more room than the short file takes up, so the write cannot
    // succeed without new space.
    const QString cutMarks(60000, u'c');
    store.WriteSetting(u"Remailer Info"_s, u"CutMarks"_s, cutMarks);

    QCOMPARE(m_prompts.messageTexts(),
             QStringList{u"Bad WritePrivateProfileString CutMarks="_s + cutMarks});
    QCOMPARE(fileBytes(), stored);
    // The settings file is the sole entry, so a failed write leaves no half-written helper file
    // beside it.
    QCOMPARE(disk.entries(), QStringList{m_state.SettingsFileName});
    QCOMPARE(store.ReadSetting(u"Options"_s, u"RealName"_s), u"Alice Example"_s);
}

// The bytes this process has read from files and pipes so far (Linux).
qint64 bytesReadByProcess() {
    // The rchar line counts the bytes handed over by read calls, including those served from the
    // system's cache, so a repeated reading of the same file still shows. Minus one means the
    // count is not available.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            // Skips the six characters of the label: "rchar: 1234" leaves " 1234", which is
            // trimmed and becomes 1234.
            return line.mid(6).trimmed().toLongLong();
        }
    }
    return -1;
}

// A large settings file (many sections of other programs' keys) costs one reading, not one per
// setting read: start-up reads about fifty.
void TestSettingsStore::manyReadsReadTheFileOnce() {
    QByteArray content = "[Options]\r\nRealName=Alice Example\r\nServerDelay=2\r\n";
    // The size ends the loop and i merely numbers the sections. One with a five-digit number takes
    // 89 bytes, so about 45,000 are made. The wanted keys stand before and after this bulk.
    for (int i = 0; content.size() < 4'000'000; ++i) {
        content += "[Other " + QByteArray::number(i) + "]\r\nkey=" + QByteArray(60, 'v') +
                   "\r\nmore=1\r\n";
    }
    content += "[Web Info]\r\nURLEnd=~\r\n";
    QFile file(m_state.SettingsFilePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    SettingsStore store(m_state, m_prompts);
    // Taken after the store is built. As the lower limit below demands a whole reading after this
    // point, the store has to load the file at the first request and not in its constructor.
    const qint64 before = bytesReadByProcess();
    QVERIFY2(before >= 0, "no /proc/self/io");
    // Makes 50 reads. The lower-case names show that the store ignores case in sections and keys.
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(store.ReadSetting(u"options"_s, u"realname"_s), u"Alice Example"_s);
        QCOMPARE(store.ReadSetting(u"Web Info"_s, u"URLEnd"_s), u"~"_s);
    }
    QCOMPARE(store.ReadSetting(u"Other 17"_s, u"MORE"_s), u"1"_s);
    const qint64 read = bytesReadByProcess() - before;
    // One reading gives slightly more than the content size, because reading the counter adds a
    // few bytes. A second reading would reach the upper limit.
    QVERIFY2(read >= content.size() && read < 2 * content.size(),
             qPrintable(QString::number(read)));

    // A write goes through at once and needs no second reading of the file.
    store.WriteSetting(u"Options"_s, u"RealName"_s, u"Bob"_s);
    QCOMPARE(store.ReadSetting(u"Options"_s, u"RealName"_s), u"Bob"_s);
    QVERIFY(fileBytes().startsWith("[Options]\r\nRealName=Bob\r\nServerDelay=2\r\n"));
    // The total now holds the store's one reading and the one made by fileBytes just above, about
    // twice the content. Another reading by the store would bring it to about three times.
    QVERIFY(bytesReadByProcess() - before < 3 * content.size());
}

// The number at the start of the text counts and the rest is dropped, so 2.5s gives 2.5. Text
// without a number at its start gives 0 and no error.
void TestSettingsStore::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("integer") << u"2"_s << 2.0;
    QTest::newRow("fraction") << u"0.25"_s << 0.25;
    QTest::newRow("unit after") << u"2.5s"_s << 2.5;
    QTest::newRow("leading blanks") << u"  7"_s << 7.0;
    QTest::newRow("negative") << u"-120"_s << -120.0;
    QTest::newRow("point first") << u".5"_s << 0.5;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("no number") << u"abc"_s << 0.0;
    QTest::newRow("sign only") << u"-"_s << 0.0;
    QTest::newRow("twips") << u"8760"_s << 8760.0;
}

void TestSettingsStore::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(LeadingNumber(text), number);
}

void TestSettingsStore::keyTableRowsAreUniqueAndComplete() {
    QSet<QString> seen;
    for (const SettingKey& row : SettingsKeyTable()) {
        // The section is part of the identity, so the same key name may stand in two sections.
        const QString id = QString(row.section) + u'/' + QString(row.key);
        QVERIFY2(!seen.contains(id), qPrintable(id));
        seen.insert(id);
        // Compares addresses, so the lookup has to return the table's own row and not a copy of
        // it.
        QCOMPARE(FindSettingKey(row.section, row.key), &row);
        // A row with a menu item has to be read by the menu loader. The reverse is not demanded.
        const bool isFlag = !row.menuItem.isEmpty();
        QVERIFY2(!isFlag || row.readBy == SettingReader::MenuLoader, qPrintable(id));
    }
    // Names match exactly, as they are written into the file.
    QVERIFY(FindSettingKey(QLatin1String("PGP Info"), QLatin1String("pgppath")) == nullptr);
    QVERIFY(FindSettingKey(QLatin1String("Options"), QLatin1String("POPAccount")));
}

// The default and the writtenBack mark are independent: Header4 has an empty default and is still
// written back, while Left has the default 0 and is not.
void TestSettingsStore::startupDefaults_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("writtenBack");
    QTest::newRow("temp file") << u"PGP Info"_s << u"PGPTempFile"_s << u"nimbrel"_s << true;
    QTest::newRow("server delay") << u"Options"_s << u"ServerDelay"_s << u"2"_s << true;
    QTest::newRow("browser") << u"Web Info"_s << u"BrowserPath"_s << u"c:\\netscape\\netscape.exe"_s
                             << true;
    QTest::newRow("browser title")
        << u"Web Info"_s << u"BrowserString"_s << u"Netscape - ["_s << true;
    QTest::newRow("url start") << u"Web Info"_s << u"URLStart"_s << u"^l"_s << true;
    QTest::newRow("url end") << u"Web Info"_s << u"URLEnd"_s << u"~"_s << true;
    QTest::newRow("header row") << u"Mailer Info"_s << u"Header4"_s << QString() << true;
    QTest::newRow("from environment")
        << u"PGP Info"_s << u"PGPPath"_s << u"/opt/pgp-from-env"_s << true;
    QTest::newRow("asked on first run") << u"PGP Info"_s << u"KeyID"_s << QString() << false;
    QTest::newRow("window left") << u"Settings"_s << u"Left"_s << u"0"_s << false;
    QTest::newRow("window width") << u"Settings"_s << u"Width"_s << QString() << false;
    QTest::newRow("smtp log") << u"Options"_s << u"SMTPLog"_s << QString() << false;
    QTest::newRow("cutmarks") << u"Remailer Info"_s << u"CutMarks"_s << QString() << false;
}

void TestSettingsStore::startupDefaults() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, writtenBack);
    // Set ahead of the lookup for the PGPPath row, and it stays set for the rest of the process.
    qputenv("PGPPATH", "/opt/pgp-from-env");
    // QLatin1String is a view that does not copy, so these byte arrays must outlive the lookup.
    const QByteArray s = section.toLatin1();
    const QByteArray k = key.toLatin1();
    const SettingKey* row = FindSettingKey(QLatin1String(s), QLatin1String(k));
    // A failed QVERIFY leaves the function, which keeps the lines below from using a null row.
    QVERIFY(row);
    QCOMPARE(StartupDefault(*row), value);
    QCOMPARE(row->writtenBack, writtenBack);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
