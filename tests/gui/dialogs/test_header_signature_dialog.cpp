// The header and signature editor HeaderSignatureDialog over HEADER.TXT and SIG.TXT in a temporary
// program directory.

#include "core/state/AppState.h"
#include "gui/dialogs/HeaderSignatureDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace nimbrel;
using namespace Qt::StringLiterals;

using FileText = std::optional<QByteArray>;

namespace {

// A program directory with the two files as a test writes them, and the shared state.
struct TextsFixture {
    // Removed with its contents when the fixture goes, so each test starts without either file.
    QTemporaryDir directory;
    AppState state;
    ScriptedPrompts prompts;

    // The dialog finds the two files through ProgramDirectory, so it is set before any dialog is
    // built.
    TextsFixture() { state.ProgramDirectory = directory.path(); }

    QString path(const QString& name) const { return directory.filePath(name); }

    // No value means that the file is not created at all, while an empty value creates an empty
    // file. The rows depend on that difference.
    void write(const QString& name, const FileText& contents) const {
        if (!contents) {
            return;
        }
        QFile file(path(name));
        // A short write counts as a failure too. qFatal ends the run, since a test on a
        // half-written file would prove nothing.
        if (!file.open(QIODevice::WriteOnly) || file.write(*contents) != contents->size()) {
            qFatal("cannot write %s", qPrintable(name));
        }
    }

    // Gives no value when the file cannot be opened, so a test can tell an absent file from an
    // empty one.
    FileText read(const QString& name) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }

    // Returns a reference, so the same call serves to set the text before opening and to read it
    // afterwards. Any name other than HEADER.TXT means the signature.
    QString& inMemory(const QString& name) {
        return name == u"HEADER.TXT"_s ? state.HeaderText : state.SignatureText;
    }
};

// The box of that file's text.
const char* boxOf(const QString& name) {
    // The header is edited in Text1 and the signature in Text2.
    return name == u"HEADER.TXT"_s ? "Text1" : "Text2";
}

QString boxText(const QWidget& dialog, const QString& name) {
    return control<QPlainTextEdit>(dialog, boxOf(name))->toPlainText();
}

void setBoxText(const QWidget& dialog, const QString& name, const QString& text) {
    control<QPlainTextEdit>(dialog, boxOf(name))->setPlainText(text);
}

// Lets one set of cases run over both texts.
const QStringList Files = {u"HEADER.TXT"_s, u"SIG.TXT"_s};

}  // namespace

class TestHeaderSignature : public QObject {
    Q_OBJECT
  private slots:
    void showsItsControls();
    void openingShowsTheText_data();
    void openingShowsTheText();
    void okStoresOnlyChangedTexts_data();
    void okStoresOnlyChangedTexts();
    void clearedTextComesBackAsOneLineEnd();
    void repeatedEditsAddNoBlankLines();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void unwritableFileIsReported();
};

void TestHeaderSignature::showsItsControls() {
    TextsFixture f;
    HeaderSignatureDialog dialog(f.state, f.prompts);
    QCOMPARE(dialog.windowTitle(), u"Header/Signature"_s);
    QVERIFY(dialog.isModal());
    QCOMPARE(control<QLabel>(dialog, "Label1")->text(), u"Header"_s);
    QCOMPARE(control<QLabel>(dialog, "Label2")->text(), u"Signature"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command1")->text(), u"OK"_s);
    QCOMPARE(control<QPushButton>(dialog, "Command2")->text(), u"Cancel"_s);
    for (const char* box : {"Text1", "Text2"}) {
        // QFontInfo describes the font really in use, not the one asked for, so a fallback to a
        // proportional font would be noticed.
        QVERIFY(QFontInfo(control<QPlainTextEdit>(dialog, box)->font()).fixedPitch());
    }
}

// Each case is run for both texts, the other one's file absent and its text empty.
void TestHeaderSignature::openingShowsTheText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("inMemory");
    QTest::addColumn<FileText>("contents");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("inMemoryAfter");
    for (const QString& file : Files) {
        // Starts a row with the file name already filled in; each call below adds the remaining
        // four columns.
        const auto row = [&file](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(file), name) << file;
        };
        // The text in memory keeps CRLF line ends while the box gives them as LF alone, so the
        // expected values differ between the two columns.
        row("text in memory, no file") << u"Regards,\r\nMe\r\n"_s << FileText()
                                       << u"Regards,\nMe\n"_s << u"Regards,\r\nMe\r\n"_s;
        // The file is read only when memory is empty. Here "on disk" must appear neither in the
        // box nor in memory.
        row("text in memory wins over the file")
            << u"kept\r\n"_s << FileText("on disk\r\n") << u"kept\n"_s << u"kept\r\n"_s;
        // Opening the dialog also fills the text in memory from the file, so the last column
        // differs from the empty start.
        row("empty in memory, file not loaded at start-up")
            << QString() << FileText("From the file\r\nsecond line\r\n")
            << u"From the file\nsecond line\n"_s << u"From the file\r\nsecond line\r\n"_s;
        // An empty file and an absent one look the same to the user: an empty box and nothing
        // reported.
        row("empty in memory, empty file") << QString() << FileText("") << QString() << QString();
        row("empty in memory, no file") << QString() << FileText() << QString() << QString();
    }
}

void TestHeaderSignature::openingShowsTheText() {
    QFETCH(QString, file);
    QFETCH(QString, inMemory);
    QFETCH(FileText, contents);
    QFETCH(QString, shown);
    QFETCH(QString, inMemoryAfter);
    TextsFixture f;
    // Memory and file are prepared before the dialog is built, because its constructor does the
    // loading.
    f.inMemory(file) = inMemory;
    f.write(file, contents);

    HeaderSignatureDialog dialog(f.state, f.prompts);
    QCOMPARE(boxText(dialog, file), shown);
    QCOMPARE(f.inMemory(file), inMemoryAfter);
    for (const QString& other : Files) {
        if (other != file) {
            QCOMPARE(boxText(dialog, other), QString());
        }
    }
    // An absent file is an ordinary case, so no message box may appear.
    QCOMPARE(f.prompts.records.size(), 0);
}

// The header starts as "Header\r\n" and the signature as lines ending in LF alone, both loaded
// from their files; a rewritten file would show the program's own CRLF line ends.
void TestHeaderSignature::okStoresOnlyChangedTexts_data() {
    // No value here means that the box is left untouched, which is not the same as clearing it.
    QTest::addColumn<std::optional<QString>>("newHeader");
    QTest::addColumn<std::optional<QString>>("newSignature");
    QTest::addColumn<FileText>("headerFile");
    QTest::addColumn<FileText>("signatureFile");
    QTest::addColumn<QString>("headerText");
    QTest::addColumn<QString>("signatureText");
    using Box = std::optional<QString>;
    // The signature file still has its bare LF line ends after OK, which shows that an unchanged
    // text is not written again.
    QTest::newRow("no change") << Box() << Box() << FileText("Header\r\n") << FileText("-- \nMe\n")
                               << u"Header\r\n"_s << u"-- \nMe\n"_s;
    // The typed text has no final line end. The file gets one, "second\r\n", but the text in
    // memory stays at "second".
    QTest::newRow("header changed")
        << Box(u"X-Header: yes\nsecond"_s) << Box() << FileText("X-Header: yes\r\nsecond\r\n")
        << FileText("-- \nMe\n") << u"X-Header: yes\r\nsecond"_s << u"-- \nMe\n"_s;
    // This text already ends in a line end, so the file gets no further one. Its LF line ends
    // become CRLF both in the file and in memory.
    QTest::newRow("signature changed")
        << Box() << Box(u"-- \nSomeone else\n"_s) << FileText("Header\r\n")
        << FileText("-- \r\nSomeone else\r\n") << u"Header\r\n"_s << u"-- \r\nSomeone else\r\n"_s;
    QTest::newRow("both changed") << Box(u"H"_s) << Box(u"S"_s) << FileText("H\r\n")
                                  << FileText("S\r\n") << u"H"_s << u"S"_s;
}

void TestHeaderSignature::okStoresOnlyChangedTexts() {
    QFETCH(std::optional<QString>, newHeader);
    QFETCH(std::optional<QString>, newSignature);
    QFETCH(FileText, headerFile);
    QFETCH(FileText, signatureFile);
    QFETCH(QString, headerText);
    QFETCH(QString, signatureText);
    TextsFixture f;
    f.write(u"HEADER.TXT"_s, QByteArray("Header\r\n"));
    f.write(u"SIG.TXT"_s, QByteArray("-- \nMe\n"));

    // Built after both files are written, so it starts from their contents and can tell which box
    // was changed.
    HeaderSignatureDialog dialog(f.state, f.prompts);
    if (newHeader) {
        setBoxText(dialog, u"HEADER.TXT"_s, *newHeader);
    }
    if (newSignature) {
        setBoxText(dialog, u"SIG.TXT"_s, *newSignature);
    }
    press(dialog, "Command1");
    // OK accepts the dialog even when nothing was there to store.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.read(u"HEADER.TXT"_s), headerFile);
    QCOMPARE(f.read(u"SIG.TXT"_s), signatureFile);
    QCOMPARE(f.state.HeaderText, headerText);
    QCOMPARE(f.state.SignatureText, signatureText);
    QCOMPARE(f.prompts.records.size(), 0);
}

// A cleared box empties the text and leaves a file of one line end, which the next opening
// finds and loads, since the text in memory is empty.
void TestHeaderSignature::clearedTextComesBackAsOneLineEnd() {
    TextsFixture f;
    f.state.SignatureText = u"-- \r\nMe\r\n"_s;
    f.write(u"SIG.TXT"_s, QByteArray("-- \r\nMe\r\n"));
    {
        // The block ends the first dialog before another opens on the same state.
        HeaderSignatureDialog dialog(f.state, f.prompts);
        setBoxText(dialog, u"SIG.TXT"_s, QString());
        press(dialog, "Command1");
    }
    QCOMPARE(f.state.SignatureText, QString());
    // Memory is empty but the file holds the line end added on writing. The header was not
    // changed, so no file appears for it.
    QCOMPARE(f.read(u"SIG.TXT"_s), FileText("\r\n"));
    QCOMPARE(f.read(u"HEADER.TXT"_s), FileText());

    HeaderSignatureDialog reopened(f.state, f.prompts);
    // The single CRLF from the file shows as one LF in the box and is now the text in memory too.
    QCOMPARE(boxText(reopened, u"SIG.TXT"_s), u"\n"_s);
    QCOMPARE(f.state.SignatureText, u"\r\n"_s);
}

// Each opening shows the loaded text with its last line end; editing above it and pressing OK
// must not add another line end to the file each time.
void TestHeaderSignature::repeatedEditsAddNoBlankLines() {
    TextsFixture f;
    f.write(u"HEADER.TXT"_s, QByteArray("X-One: 1\r\n"));
    QByteArray expected = "X-One: 1\r\n";
    // Each round puts a line on top of the previous file. After the first it reads "X-Edit: 2",
    // then "X-One: 1", and after the last the lines run 4, 3, 2 and the original.
    for (int edit = 2; edit <= 4; ++edit) {
        // With text still in memory the dialog would not read the file, and the round trip through
        // the disk would go untested.
        f.state.HeaderText.clear();  // as at the next start
        HeaderSignatureDialog dialog(f.state, f.prompts);
        const QString line = u"X-Edit: %1\n"_s.arg(edit);
        setBoxText(dialog, u"HEADER.TXT"_s, line + boxText(dialog, u"HEADER.TXT"_s));
        press(dialog, "Command1");
        // The expected bytes grow by the same line with a CRLF end and nothing else, so one extra
        // blank line fails the comparison.
        expected.prepend(line.toLatin1().replace("\n", "\r\n"));
        QCOMPARE(f.read(u"HEADER.TXT"_s), FileText(expected));
    }
}

void TestHeaderSignature::cancelChangesNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape key") << true;
}

// Both ways out must drop the edits in memory and on disk. The header has a file to keep, and the
// signature has none, so none may be created.
void TestHeaderSignature::cancelChangesNothing() {
    QFETCH(bool, escape);
    TextsFixture f;
    f.state.HeaderText = u"Header\r\n"_s;
    f.write(u"HEADER.TXT"_s, QByteArray("Header\r\n"));

    HeaderSignatureDialog dialog(f.state, f.prompts);
    dialog.show();
    // The window has to be on screen for the later visibility check to mean something.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    setBoxText(dialog, u"HEADER.TXT"_s, u"changed"_s);
    setBoxText(dialog, u"SIG.TXT"_s, u"new signature"_s);
    cancel(dialog, "Command2", escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.state.HeaderText, u"Header\r\n"_s);
    QCOMPARE(f.state.SignatureText, QString());
    QCOMPARE(f.read(u"HEADER.TXT"_s), FileText("Header\r\n"));
    QCOMPARE(f.read(u"SIG.TXT"_s), FileText());
}

// A header file that cannot be replaced is reported; the signature is still stored, and the
// header typed is the one the Edit menu inserts.
void TestHeaderSignature::unwritableFileIsReported() {
    TextsFixture f;
    // A directory of that name stands in the way of the file, so writing fails whatever rights the
    // user running the test has.
    QVERIFY(QDir(f.directory.path()).mkdir(u"HEADER.TXT"_s));

    HeaderSignatureDialog dialog(f.state, f.prompts);
    setBoxText(dialog, u"HEADER.TXT"_s, u"New header"_s);
    setBoxText(dialog, u"SIG.TXT"_s, u"New signature"_s);
    press(dialog, "Command1");
    // One box for one failed file: the signature, which can be written, must not add another.
    QCOMPARE(f.prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = f.prompts.records.first();
    // Only the end of the message is compared; what stands before " error in" is left open.
    QVERIFY2(box.text.endsWith(u" error in the header/signature routine.  "
                               u"Couldn't write HEADER.TXT."_s),
             qPrintable(box.text));
    QCOMPARE(box.title, programTitle());
    QCOMPARE(f.state.HeaderText, u"New header"_s);
    QCOMPARE(f.state.SignatureText, u"New signature"_s);
    QCOMPARE(f.read(u"SIG.TXT"_s), FileText("New signature\r\n"));
    // The dialog closes as accepted although one of the files was not written.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestHeaderSignature)
#include "test_header_signature_dialog.moc"
