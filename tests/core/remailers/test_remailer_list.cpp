#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A statistics line in the list's columns: name 1-9, address 10-42, history 43-55, figures 56-71.
QByteArray statsLine(const char* name, const char* address, const char* figures) {
    // The widths 9, 33 and 13 add up to 55, so the figures begin at column 56. leftJustified pads
    // but doesn't cut, so a longer name or address would shift the columns after it.
    return QByteArray(name).leftJustified(9, ' ') + QByteArray(address).leftJustified(33, ' ') +
           QByteArray(" +++++++++++ ") + figures;
}

// Builds what RemailerEntry should return: the name and history columns are gone, and the address
// keeps its padding to 33 characters, so the figures start at index 33 of the entry.
QString expectedEntry(const char* address, const char* figures) {
    return QString::fromLatin1(address).leftJustified(33) + QLatin1String(figures);
}

// The first three lines of a list file: the date goes to Label9 as it stands, and the headings and
// rule are passed over.
const QByteArray DateLine = " Last Updated - 3/2/2026 - 10:15 AM";
const QByteArray Headings =
    "name     address                           history      latency  uptime";
const QByteArray Rule(71, '-');

}  // namespace

class TestRemailerList : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void entryColumns_data();
    void entryColumns();
    void listRead_data();
    void listRead();
    void listLoadErrors_data();
    void listLoadErrors();
    void capsRead_data();
    void capsRead();
    void capsLoadErrors_data();
    void capsLoadErrors();
    void controlCharactersMakeNoEntry();
    void binaryAndHugeLinesNeverCrash();
    void infoBoxText();
    void shippedFilesGiveEveryOptionItsOwnRemailers();

  private:
    void writeData(const char* name, const QByteArray& content);

    // Held by pointer so that init() can swap in a new directory; the old one is deleted with its
    // files when it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    AppState m_state;
};

// Qt Test calls this before each test function and again before each data row. Without the reset,
// a list loaded by one row would still be there when a later row expects an empty one.
void TestRemailerList::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = AppState();
    m_state.ProgramDirectory = m_dir->path();
}

// The file is opened without the Text flag, so line ends reach the disk exactly as given, which
// the CRLF and LF rows depend on. The QFile closes on return, so the content is complete before a
// loader opens it.
void TestRemailerList::writeData(const char* name, const QByteArray& content) {
    QFile file(m_dir->filePath(QLatin1String(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

void TestRemailerList::entryColumns_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("entry");
    const QString full =
        QString::fromLatin1(statsLine("alpha", "remailer@alpha.example.net", "  0:12:41 99.98%"));
    QTest::newRow("full line") << full
                               << expectedEntry("remailer@alpha.example.net", "  0:12:41 99.98%");
    QTest::newRow("text after column 71 dropped")
        << full + u" trailing notes"_s
        << expectedEntry("remailer@alpha.example.net", "  0:12:41 99.98%");
    // Fifty characters end inside the history, so nothing but the 33 address columns comes out,
    // with the 7 blanks after the 26-character address still in place.
    QTest::newRow("50 characters: address column only") << full.left(50) << full.mid(9, 33);
    // Columns 56 to 60 survive the cut, so the entry is 33 + 5 = 38 characters long.
    QTest::newRow("cut inside the figures") << full.left(60) << full.mid(9, 33) + full.mid(55, 5);
    // The address starts at column 10, so a shorter line has nothing to give; with exactly 10
    // characters, the one at column 10 comes out unpadded.
    QTest::newRow("shorter than 10") << u"short"_s << QString();
    QTest::newRow("exactly 10") << u"123456789x"_s << u"x"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestRemailerList::entryColumns() {
    QFETCH(QString, line);
    QFETCH(QString, entry);
    QCOMPARE(RemailerEntry(line), entry);
}

void TestRemailerList::listRead_data() {
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("finalBreak");
    QTest::newRow("CRLF") << QByteArray("\r\n") << true;
    QTest::newRow("LF") << QByteArray("\n") << true;
    QTest::newRow("CRLF, no final break") << QByteArray("\r\n") << false;
}

// With three heading lines, the first statistics line becomes entry 0. Line ends must leave no
// carriage return in an entry, and a final line break must not add an empty one.
void TestRemailerList::listRead() {
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, finalBreak);
    const QList<QByteArray> lines{
        DateLine,     Headings,
        Rule,         statsLine("alpha", "remailer@alpha.example.net", "  0:12:41 99.98%"),
        QByteArray(), statsLine("bravo", "mix@bravo.example.org", "  1:05:10 99.12%")};
    writeData("CPMAILERS.TXT", lines.join(lineEnd) + (finalBreak ? lineEnd : QByteArray()));
    LoadRemailerList(m_state);
    QCOMPARE(m_state.Label9, QString::fromLatin1(DateLine));
    QCOMPARE(m_state.List1,
             (QStringList{expectedEntry("remailer@alpha.example.net", "  0:12:41 99.98%"),
                          QString(),  // the blank line stays an (empty) entry
                          expectedEntry("mix@bravo.example.org", "  1:05:10 99.12%")}));
    // The address can be taken back out of an entry because the padding ends the first word.
    QCOMPARE(FirstWord(m_state.List1.at(2)), u"mix@bravo.example.org"_s);
}

void TestRemailerList::listLoadErrors_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("description");  // empty: loads
    QTest::addColumn<QString>("label");
    // A default AppState supplies the label text expected when the load fails before any line was
    // read.
    const QString design = AppState().Label9;
    const QString date = QString::fromLatin1(DateLine);
    QTest::newRow("missing") << false << QByteArray() << u"File not found"_s << design;
    QTest::newRow("empty") << true << QByteArray() << u"Input past end of file"_s << design;
    // Reading fails at the missing third line, but by then the first line has already been stored,
    // so the label shows the date although the load failed.
    QTest::newRow("two lines") << true << DateLine + "\r\n" + Headings + "\r\n"
                               << u"Input past end of file"_s << date;
    QTest::newRow("exactly three lines: empty list")
        << true << DateLine + "\r\n" + Headings + "\r\n" + Rule + "\r\n"
        << QString() << date;
    // The rule counts as a full third line without its line break, so this loads as an empty list.
    QTest::newRow("three lines without final break")
        << true << DateLine + "\n" + Headings + "\n" + Rule << QString() << date;
}

void TestRemailerList::listLoadErrors() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, description);
    QFETCH(QString, label);
    if (present) {
        writeData("CPMAILERS.TXT", content);
    }
    try {
        LoadRemailerList(m_state);
        // Reached when no exception was thrown, which is right just for rows with an empty
        // description. The list must be empty after either outcome.
        QVERIFY2(description.isEmpty(), "expected a load error");
    } catch (const RuntimeFailure& failure) {
        QCOMPARE(failure.description(), description);
    }
    QVERIFY(m_state.List1.isEmpty());
    QCOMPARE(m_state.Label9, label);
}

void TestRemailerList::capsRead_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("caps");
    // The first line is dropped whatever it holds, and a blank line after it stays as an empty
    // string, so it also counts in RemailerCapsCount.
    QTest::newRow("CRLF") << QByteArray("header\r\n<a@example.net> cpunk pgp\r\n\r\n<b@x> eric\r\n")
                          << QStringList{u"<a@example.net> cpunk pgp"_s, QString(),
                                         u"<b@x> eric"_s};
    QTest::newRow("LF, no final break") << QByteArray("header\n<a@example.net> cpunk\n<b@x> post")
                                        << QStringList{u"<a@example.net> cpunk"_s, u"<b@x> post"_s};
    QTest::newRow("first line only") << QByteArray("header\r\n") << QStringList();
    QTest::newRow("blanks kept as they are")
        << QByteArray("h\r\n  <a@x>  cut  \r\n") << QStringList{u"  <a@x>  cut  "_s};
}

void TestRemailerList::capsRead() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, caps);
    writeData("RMINFO.TXT", content);
    LoadRemailerCaps(m_state);
    QCOMPARE(m_state.RemailerCaps, caps);
    QCOMPARE(m_state.RemailerCapsCount, caps.size());
}

void TestRemailerList::capsLoadErrors_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("description");
    QTest::newRow("missing") << false << u"File not found"_s;
    QTest::newRow("empty") << true << u"Input past end of file"_s;
}

void TestRemailerList::capsLoadErrors() {
    QFETCH(bool, present);
    QFETCH(QString, description);
    if (present) {
        writeData("RMINFO.TXT", QByteArray());
    }
    try {
        LoadRemailerCaps(m_state);
        // QFAIL returns from the test, so the count below is checked just when the load threw.
        QFAIL("expected a load error");
    } catch (const RuntimeFailure& failure) {
        QCOMPARE(failure.description(), description);
    }
    QCOMPARE(m_state.RemailerCapsCount, 0);
}

// A line with a lone CR, a NUL or a tab in it is left out of the stores, so no part of it can
// become a recipient; the lines around it are read as always.
void TestRemailerList::controlCharactersMakeNoEntry() {
    const QByteArray alpha = statsLine("alpha", "remailer@alpha.example.net", "  0:12:41 99.98%");
    const QList<QByteArray> lines{
        DateLine,
        Headings,
        Rule,
        alpha,
        statsLine("zz", "zz@evil.example\rRCPT TO:<e@x.ex>", "  0:01:00 99.00%"),
        QByteArray("nul      n@evil.example") + '\0' + "x",
        statsLine("tab", "t@evil.example\tu@evil.example", "  0:01:00 99.00%"),
        statsLine("del", "d@evil.example\x7f", "  0:01:00 99.00%")};
    writeData("CPMAILERS.TXT", lines.join("\r\n") + "\r\n");
    const char caps[] =
        "header\r\n<remailer@alpha.example.net> cpunk pgp\r\n<zz@evil.example>\rRCPT cpunk\r\n"
        "<t@evil.example>\tcpunk\r\n<n@evil.example\0> cpunk\r\n";
    writeData("RMINFO.TXT", QByteArray(caps, sizeof caps - 1));
    LoadRemailerList(m_state);
    LoadRemailerCaps(m_state);
    QCOMPARE(m_state.List1,
             QStringList{expectedEntry("remailer@alpha.example.net", "  0:12:41 99.98%")});
    QCOMPARE(m_state.RemailerCaps, QStringList{u"<remailer@alpha.example.net> cpunk pgp"_s});
    QCOMPARE(m_state.RemailerCapsCount, 1);
}

void TestRemailerList::binaryAndHugeLinesNeverCrash() {
    QByteArray binary;
    for (int i = 0; i < 256; ++i) {
        if (i != '\n') {
            binary.append(char(i));
        }
    }
    // Every byte that is no control character, one character each.
    QByteArray printable;
    for (int i = 0x20; i < 256; ++i) {
        if (i != 0x7f) {
            printable.append(char(i));
        }
    }
    const QByteArray huge(100000, 'h');
    writeData("CPMAILERS.TXT",
              binary + "\n" + huge + "\n\n" + binary + "\n" + printable + "\n" + huge + "\n");
    LoadRemailerList(m_state);
    QCOMPARE(m_state.Label9.size(), binary.size());
    // The fourth line, the binary one, is no entry.
    QCOMPARE(m_state.List1,
             (QStringList{QString::fromLatin1(printable.mid(9, 33) + printable.mid(55, 16)),
                          QString(49, u'h')}));

    // Far more capability lines than any list holds: all are kept.
    QByteArray caps = "header\n";
    for (int i = 0; i < 5000; ++i) {
        caps += "<r" + QByteArray::number(i) + "@example.net> cpunk\n";
    }
    caps += huge + printable;
    writeData("RMINFO.TXT", caps);
    LoadRemailerCaps(m_state);
    QCOMPARE(m_state.RemailerCapsCount, 5001);
    QCOMPARE(m_state.remailerCap(5000), u"<r4999@example.net> cpunk"_s);
    QCOMPARE(m_state.remailerCap(5001).size(), huge.size() + printable.size());
}

void TestRemailerList::infoBoxText() {
    writeData("CPMAILERS.TXT", DateLine + "\r\n" + Headings + "\r\n" + Rule + "\r\n");
    LoadRemailerList(m_state);
    ScriptedPrompts prompts;
    ShowRemailerInfo(m_state, prompts);
    QCOMPARE(prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = prompts.records.at(0);
    QCOMPARE(box.title, u"Remailer Info"_s);
    QCOMPARE(box.icon, PromptIcon::Information);
    QCOMPARE(box.buttons, PromptButtons::Ok);
    const QStringList lines = box.text.split(u"\r\n"_s);
    // Ten fixed lines plus a closing one, which is checked more loosely below.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(
        lines.mid(0, 10),
        (QStringList{
            QString::fromLatin1(DateLine), QString(),
            u"Name: the e-mail address of the anonymous remailer."_s, QString(),
            u"Latency: the average amount of time in hours, minutes, and seconds it took "
            u"for the remailer to reply."_s,
            QString(),
            u"Up time: the percentage of time the remailer was observed being available."_s,
            QString(), u"Last ping: the time and date the remailer info file was last updated."_s,
            QString()}));
    QVERIFY(lines.at(10).contains(u"thanks"_s, Qt::CaseInsensitive));
    QVERIFY(!box.text.contains(u'\n' + QString(u'\n')));  // no bare line feeds
}

// The shipped lists: each Remailers-menu option, checked alone, offers its own set of remailers.
void TestRemailerList::shippedFilesGiveEveryOptionItsOwnRemailers() {
    // The environment must name the source tree; an empty value fails here rather than as a file
    // that can't be found.
    const QString source = qEnvironmentVariable("NIMBREL_SOURCE_DIR");
    QVERIFY(!source.isEmpty());
    m_state.ProgramDirectory = source + u"/data"_s;
    LoadRemailerList(m_state);
    LoadRemailerCaps(m_state);
    QVERIFY(m_state.Label9.contains(u"2026"_s));
    QVERIFY(m_state.List1.size() >= 10);
    for (const QString& entry : m_state.List1) {
        const QString address = FirstWord(entry);
        QVERIFY2(address.contains(u'@') &&
                     (address.endsWith(u"example.net"_s) || address.endsWith(u"example.org"_s) ||
                      address.endsWith(u"example.com"_s)),
                 qPrintable(entry));
    }

    const QStringList options{u"RemailersCP"_s,   u"RemailersAnonSend"_s, u"RemailersXAnon"_s,
                              u"RemailersPGP"_s,  u"RemailersCut"_s,      u"RemailersLatent"_s,
                              u"RemailersHash"_s, u"RemailersPost"_s};
    QSet<QStringList> subsets;
    for (const QString& option : options) {
        // A new message for each option keeps the selector items of the previous filter out of
        // this one.
        PlainMessage message;
        for (const QString& other : options) {
            message.setChecked(other, other == option);
        }
        FilterRemailerList(message, m_state);
        // Selector items without an @ are not remailers and would hide an empty result.
        const QStringList offered = message.selectorItems().filter(u"@"_s);
        QVERIFY2(!offered.isEmpty(), qPrintable(option));
        // An option that offers the whole list filters nothing, and one that repeats an earlier
        // result can't be told apart from it.
        QVERIFY2(offered.size() < m_state.List1.size(), qPrintable(option));
        QVERIFY2(!subsets.contains(offered), qPrintable(option));
        subsets.insert(offered);
    }
}

QTEST_GUILESS_MAIN(TestRemailerList)
#include "test_remailer_list.moc"
