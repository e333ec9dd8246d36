/*
 * Checks how LoadMailerList turns the text of a mailer list file into records of a name, a window
 * title, six header lines and an optional script line. Most tests write bytes under
 * MailerListFileName into the program directory of a fresh SettingsFixture, load that directory
 * and compare the records and the error text. Two sample records of eight lines are joined in
 * different ways to build the contents. The last test loads the data directory below
 * NIMBREL_SOURCE_DIR instead, so that variable has to be set when it runs.
 */
#include "core/mail/DesktopMail.h"
#include "core/mail/MailerList.h"
#include "tests/support/SettingsFixture.h"

#include <QTest>

using namespace nimbrel;

namespace {

// The end goes after the last item too, so the results of two calls can be joined without running
// lines together. A test that needs an unfinished last line has to chop it off.
QByteArray lines(const QList<QByteArray>& items, const QByteArray& end = "\n") {
    QByteArray text;
    for (const QByteArray& item : items) {
        text += item + end;
    }
    return text;
}

// The empty strings matter: they fill the record up to eight lines. Without them the next record's
// name would be read as a header of this one.
const QList<QByteArray> Thunderbird = {
    "Thunderbird", "Write: (no subject) - Thunderbird", "To:", "Subject:", "", "", "", ""};
const QList<QByteArray> Sylpheed = {
    "Sylpheed  ", "Compose   ", "To:  ", "Cc:", "Subject:", "", "", ""};

}  // namespace

class TestMailerList : public QObject {
    Q_OBJECT
  private slots:
    void readsRecordsOfEightLines_data();
    void readsRecordsOfEightLines();
    void recordsMayCarryAScript();
    void malformedBytesMakeAShortRecord();
    void keepsAtMostOneRecordPerButton();
    void missingFileIsAFailure();
    void shippedFileHasCompleteRecords();
};

void TestMailerList::readsRecordsOfEightLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("thirdHeaders");

    // The name keeps its two trailing blanks, while the title "Compose   " is expected as
    // "Compose". The loader must therefore not trim both lines alike.
    const QStringList both{QStringLiteral("Thunderbird"), QStringLiteral("Sylpheed  ")};
    const QStringList bothTitles{QStringLiteral("Write: (no subject) - Thunderbird"),
                                 QStringLiteral("Compose")};
    // The third header is the fifth line of a record. It is empty in the first sample and
    // "Subject:" in the second, so a reader that slips by one line shows up here.
    const QStringList bothThird{QString(), QStringLiteral("Subject:")};
    QTest::newRow("two records") << lines(Thunderbird + Sylpheed) << both << bothTitles
                                 << bothThird;
    QTest::newRow("CRLF lines") << lines(Thunderbird + Sylpheed, "\r\n") << both << bothTitles
                                << bothThird;
    QTest::newRow("last line without end")
        << lines(Thunderbird + Sylpheed).chopped(1) << both << bothTitles << bothThird;
    // Three lines give a name, a title and headers[0]; the headers that were not read stay empty,
    // and the record is still kept.
    QTest::newRow("short last record keeps its lines")
        << lines(Thunderbird + QList<QByteArray>{"Mutt", "mutt", "To:"})
        << QStringList{QStringLiteral("Thunderbird"), QStringLiteral("Mutt")}
        << QStringList{QStringLiteral("Write: (no subject) - Thunderbird"), QStringLiteral("mutt")}
        << QStringList{QString(), QString()};
    QTest::newRow("blank lines at the end make no record")
        << lines(Thunderbird) + "\n\n  \n"
        << QStringList{QStringLiteral("Thunderbird")}
        << QStringList{QStringLiteral("Write: (no subject) - Thunderbird")}
        << QStringList{QString()};
    QTest::newRow("empty file") << QByteArray() << QStringList() << QStringList() << QStringList();
}

void TestMailerList::readsRecordsOfEightLines() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, thirdHeaders);
    SettingsFixture fixture;
    fixture.writeDataFile(MailerListFileName, content);

    const MailerList list = LoadMailerList(fixture.state.ProgramDirectory);

    QCOMPARE(list.error, QString());
    QStringList readNames, readTitles, readThird;
    for (const MailerRecord& record : list.records) {
        readNames.append(record.name);
        readTitles.append(record.windowTitle);
        readThird.append(record.headers[2]);
    }
    QCOMPARE(readNames, names);
    QCOMPARE(readTitles, titles);
    QCOMPARE(readThird, thirdHeaders);
}

// A ninth line "tranScript=..." belongs to the record before it; any other line starts the
// next record, so files of plain eight-line records read as they always did.
void TestMailerList::recordsMayCarryAScript() {
    SettingsFixture fixture;
    // The four records take 9, 9, 8 and 9 lines. The third has no script line, so the loader must
    // look at the line after it, see an ordinary name and leave that line for the fourth record.
    fixture.writeDataFile(MailerListFileName,
                          lines(Thunderbird + QList<QByteArray>{"tranScript=to,%s,subject,msg"} +
                                    Sylpheed + QList<QByteArray>{"tranScript="} + Thunderbird +
                                    Sylpheed + QList<QByteArray>{"tranScript=msg"},
                                "\r\n"));

    const MailerList list = LoadMailerList(fixture.state.ProgramDirectory);

    QCOMPARE(list.records.size(), 4);
    QCOMPARE(list.records.at(0).script,
             std::optional<QString>(QStringLiteral("to,%s,subject,msg")));
    // An empty script differs from no script: "tranScript=" gives a value holding an empty string,
    // while record 2 below has no value at all.
    QCOMPARE(list.records.at(1).script, std::optional<QString>(QString()));
    QCOMPARE(list.records.at(1).headers[2], QStringLiteral("Subject:"));
    QCOMPARE(list.records.at(2).name, QStringLiteral("Thunderbird"));
    QVERIFY(!list.records.at(2).script.has_value());
    QCOMPARE(list.records.at(3).name, QStringLiteral("Sylpheed  "));
    QCOMPARE(list.records.at(3).script, std::optional<QString>(QStringLiteral("msg")));
}

void TestMailerList::malformedBytesMakeAShortRecord() {
    SettingsFixture fixture;
    // The length of 8 is passed because the text starts with a NUL, at which a plain C string
    // would end. The line feed after the fourth byte makes two lines, so the second one becomes
    // the title.
    fixture.writeDataFile(MailerListFileName, QByteArray("\x00\xff\xfe\x01\n\x80\x81\r", 8));

    const MailerList list = LoadMailerList(fixture.state.ProgramDirectory);

    QCOMPARE(list.error, QString());
    QCOMPARE(list.records.size(), 1);
    QVERIFY(!list.records.first().windowTitle.isEmpty());
    QCOMPARE(list.records.first().headers[5], QString());
}

void TestMailerList::keepsAtMostOneRecordPerButton() {
    SettingsFixture fixture;
    QByteArray content;
    for (int i = 0; i < MailerButtonCount + 3; ++i) {
        content += lines({"Mailer " + QByteArray::number(i), "Title", "To:", "", "", "", "", ""});
    }
    fixture.writeDataFile(MailerListFileName, content);

    const MailerList list = LoadMailerList(fixture.state.ProgramDirectory);

    QCOMPARE(list.records.size(), MailerButtonCount);
    // With three records too many, the first MailerButtonCount are kept and the surplus at the end
    // is dropped, so the last name carries the number MailerButtonCount - 1.
    QCOMPARE(list.records.last().name, QStringLiteral("Mailer %1").arg(MailerButtonCount - 1));
    QCOMPARE(list.records.last().headers[0], QStringLiteral("To:"));
}

void TestMailerList::missingFileIsAFailure() {
    SettingsFixture fixture;
    const MailerList list = LoadMailerList(fixture.state.ProgramDirectory);
    QCOMPARE(list.error, QStringLiteral("File not found"));
    QVERIFY(list.records.isEmpty());
}

// The EMAIL.TXT that ships with the program: whole records of nine lines, each with a name, a
// window title, a first header and its script line, and no more than the dialog has buttons for.
void TestMailerList::shippedFileHasCompleteRecords() {
    const QString dataDirectory =
        qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/data");
    QFile file(dataDirectory + QLatin1Char('/') + MailerListFileName);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Counting line feeds means that the last line of the file needs its line end as well, or the
    // count is one short of a multiple of nine.
    const qsizetype lineCount = file.readAll().count('\n');
    QCOMPARE(lineCount % 9, 0);

    const MailerList list = LoadMailerList(dataDirectory);
    QCOMPARE(list.error, QString());
    // As the loader stops at MailerButtonCount records, a file with more of them fails here, where
    // the records are compared with the lines in the file.
    QCOMPARE(list.records.size(), lineCount / 9);
    QVERIFY(list.records.size() <= MailerButtonCount);
    for (const MailerRecord& record : list.records) {
        QVERIFY2(!record.name.isEmpty() && !record.windowTitle.isEmpty(), qPrintable(record.name));
        QCOMPARE(record.headers[0], QStringLiteral("To:"));
        QVERIFY2(record.script.has_value(), qPrintable(record.name));
    }
    // The record that works on any desktop comes first.
    QCOMPARE(list.records.first().name, DesktopMailerName);
    QCOMPARE(list.records.first().windowTitle, DesktopMailerTitle);
}

// The tests need no window, so this main creates a core application. The moc file has to be
// included because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestMailerList)
#include "test_mailer_list.moc"
