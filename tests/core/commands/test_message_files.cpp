// Message import and export through real files, the clipboard commands and the insertions.

#include "core/commands/MessageEditing.h"
#include "core/commands/MessageFiles.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/BodyText.h"
#include "platform/Clipboard.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SmallDisk.h"

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;

namespace {

// An edit target over a plain string with a selection.
class StringTarget : public EditTarget {
  public:
    // The whole content of the control. start and length below are offsets into it, and a length
    // of 0 means a bare caret.
    QString text;
    int start = 0;
    int length = 0;
    QString selectedText() const override { return text.mid(start, length); }
    // Start stays at the front of the replacement and the selection collapses, so a test must set
    // start and length again before its next command if it wants a selection.
    void replaceSelection(const QString& replacement) override {
        text.replace(start, length, replacement);
        length = 0;
    }
};

}  // namespace

// Qt Test calls init() before every test function and every data row, so no row sees the prompts
// or body of another. A slot named with _data fills the table for the slot of the same name. Only
// the temporary folder lives on across the tests.
class TestMessageFiles : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_state = AppState{};
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_message = std::make_unique<PlainMessage>();
        // Must come last: MessageFiles works on the state, message and prompts made above, so one
        // kept from the previous test would act on objects that are gone.
        m_files = std::make_unique<MessageFiles>(m_state, *m_message, *m_prompts);
        QVERIFY(m_dir.isValid());
    }

    // The rows fix one rule: a line gets exactly one CRLF, whichever break ended it and even if
    // none did.
    void import_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedBody");
        // No bytes means no lines, so no break is added and the body becomes empty.
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("last line without break") << QByteArray("one\ntwo") << "one\r\ntwo\r\n";
        QTest::newRow("lf lines") << QByteArray("one\ntwo\n") << "one\r\ntwo\r\n";
        QTest::newRow("crlf lines") << QByteArray("one\r\ntwo\r\n") << "one\r\ntwo\r\n";
        QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << "\r\n\r\nx\r\n";
        // The pairs c3 bc and c3 9f decode to one character each. In the next row fc and df are
        // not valid UTF-8, so the same word must come out by reading each byte as Latin-1.
        QTest::newRow("utf-8") << QByteArray("gr\xc3\xbc\xc3\x9f") << "gr\u00fc\u00df\r\n";
        QTest::newRow("latin-1") << QByteArray("gr\xfc\xdf") << "gr\u00fc\u00df\r\n";
        // The limit counts the bytes of the file, not the resulting body: 30000 bytes are accepted
        // although the added CRLF makes the body 30002 characters long.
        QTest::newRow("exactly the limit")
            << QByteArray(30000, 'a') << QString(30000, u'a') + QStringLiteral("\r\n");
    }

    // Queues the file dialog's answer first, because ImportMessage() asks for the name and reads
    // the file within one call.
    void import() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedBody);
        const QString path = writeFile(QStringLiteral("in.txt"), content);
        // Text that must disappear, which matters most for the empty file: there the expected body
        // is empty and would otherwise look untouched.
        m_message->setBodyText(QStringLiteral("old"));
        m_prompts->fileAnswers.enqueue(path);

        m_files->ImportMessage();

        QCOMPARE(m_message->bodyText(), expectedBody);
        QCOMPARE(m_prompts->messageTexts(), QStringList());
        // Dialogs and message boxes share one list of records, so a single entry means the open
        // dialog was the only thing shown.
        QCOMPARE(m_prompts->records.size(), 1);
        const FileDialogRequest& request = m_prompts->records.first().file;
        QCOMPARE(m_prompts->records.first().kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(request.title, QStringLiteral("Open message text file"));
        QCOMPARE(request.filter, QStringLiteral("Text Files (*.txt)|*.txt"));
        QCOMPARE(request.filterIndex, 1);
        QVERIFY(request.hideReadOnly);
        QVERIFY(request.confirmOverwrite);
        // The chosen path is kept in the state, where the next file dialog finds the name it
        // proposes.
        QCOMPARE(m_state.DialogFileName, path);
    }

    // One byte above the largest accepted row of import_data(). The refusal must leave the body
    // alone and explain itself in a box.
    void importRefusesOneByteTooMany() {
        const QString path = writeFile(QStringLiteral("big.txt"), QByteArray(30001, 'a'));
        m_message->setBodyText(QStringLiteral("kept"));
        m_prompts->fileAnswers.enqueue(path);
        m_files->ImportMessage();
        QCOMPARE(m_message->bodyText(), QStringLiteral("kept"));
        // Record 0 is the open dialog and record 1 the error box.
        QCOMPARE(m_prompts->records.size(), 2);
        const ScriptedPrompts::Record& box = m_prompts->records.at(1);
        QCOMPARE(box.text, QStringLiteral("File is too big to import as a message."));
        QCOMPARE(box.title, QStringLiteral("Import Error"));
        QCOMPARE(box.icon, PromptIcon::Stop);
        QCOMPARE(box.buttons, PromptButtons::Ok);
    }

    void cancelAndUnreadableEndSilently_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("missing file") << false;
    }

    // A cancelled dialog and an unreadable import end silently; an export that was not
    // written says so, since nothing else would show that the file is missing.
    void cancelAndUnreadableEndSilently() {
        QFETCH(bool, cancel);
        m_message->setBodyText(QStringLiteral("kept"));
        m_state.DialogFileName = QStringLiteral("earlier.txt");
        // In the cancel row nothing is queued, and a dialog without a queued answer counts as
        // cancelled.
        if (!cancel) {
            // Answers are used in the order they were queued: the import takes the file that does
            // not exist, the export the path whose folder does not exist and which therefore
            // cannot be created.
            m_prompts->fileAnswers.enqueue(m_dir.filePath(QStringLiteral("absent.txt")));
            m_prompts->fileAnswers.enqueue(m_dir.filePath(QStringLiteral("no/such/dir/out.txt")));
        }
        m_files->ImportMessage();
        m_files->ExportMessage();
        QCOMPARE(m_message->bodyText(), QStringLiteral("kept"));
        // The first record is the import's dialog, which must propose the name stored in the state
        // before the call.
        QCOMPARE(m_prompts->records.first().file.fileName, QStringLiteral("earlier.txt"));
        // A failed import changes nothing, silently; a failed export is said, as the user may
        // count on the copy.
        const QStringList boxes = m_prompts->messageTexts();
        // Cancel gives 0 boxes. With the missing paths the import adds none and the export one, so
        // the count is 1.
        QCOMPARE(boxes.size(), cancel ? 0 : 1);
        if (!cancel) {
            // Only the end of the text is fixed; the reason for the failure stands in front of it.
            QVERIFY2(boxes.first().endsWith(QStringLiteral(
                         " error in the export routine.  The message was not saved.")),
                     qPrintable(boxes.first()));
        }
    }

    // On a nearly full disk the old letter stays whole, and the user is told.
    void exportToFullDiskKeepsTheOldFile() {
        // Puts a letter on a small disk, uses up the room and then exports a longer text over the
        // same name. The old bytes, the folder's entries and the message box together show how the
        // failure ends.
        SmallDisk disk;
        NIMBREL_REQUIRE_SMALL_DISK(disk);
        const QByteArray letter(8000, 'L');
        const QString path = disk.filePath(QStringLiteral("letter.txt"));
        {
            // The inner scope closes the file, which flushes QFile's buffer, so the letter is
            // really on the disk before the remaining space is filled.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(letter), letter.size());
        }
        QVERIFY(disk.fill(4096));
        // With its final CRLF this makes 30002 bytes to write, against 8000 in the old letter; it
        // must not fit in what fill() leaves.
        m_message->setBodyText(QString(30000, u'n'));
        m_prompts->fileAnswers.enqueue(path);

        m_files->ExportMessage();

        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), letter);
        // The old letter is the only entry, so a partly written file under another name must not
        // stay behind either.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("letter.txt")});
        QCOMPARE(m_prompts->records.size(), 2);
        const ScriptedPrompts::Record& box = m_prompts->records.at(1);
        // Here the start of the text is checked, since the cause is known: it is the system's
        // message for a full disk.
        QVERIFY2(box.text.startsWith(QStringLiteral("No space left on device error in the export")),
                 qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("Nimbrel"));
        QCOMPARE(box.icon, PromptIcon::Stop);
        QCOMPARE(m_message->bodyText(), QString(30000, u'n'));
    }

    // Export writes the body and one CRLF, and the dialogs propose the last name chosen.
    void exportThenImportAddsOneCrlf() {
        // The body has 18 characters and the file 20 bytes. Reading it back ends both lines with a
        // CRLF, but the first already had one, so the body grows by two characters and not by
        // four.
        const QString path = m_dir.filePath(QStringLiteral("out.txt"));
        const QString body = QStringLiteral("line one\r\nline two");
        m_message->setBodyText(body);
        m_prompts->fileAnswers.enqueue(path);
        m_files->ExportMessage();

        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("line one\r\nline two\r\n"));
        QCOMPARE(m_prompts->records.at(0).kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(m_prompts->records.at(0).file.title, QStringLiteral("Save message as"));
        QVERIFY(m_prompts->records.at(0).file.confirmOverwrite);
        QCOMPARE(m_prompts->records.at(0).file.defaultSuffix, QStringLiteral("txt"));

        m_prompts->fileAnswers.enqueue(path);
        m_files->ImportMessage();
        // Record 1 being the import's dialog also shows that the export put up no message box
        // after its own dialog at record 0.
        QCOMPARE(m_prompts->records.at(1).file.fileName, path);
        QCOMPARE(m_message->bodyText(), body + QStringLiteral("\r\n"));
    }

    // The new content is 5 bytes against 500 before, so any part of the old file that survived
    // would show up behind it.
    void exportReplacesExistingFile() {
        const QString path = writeFile(QStringLiteral("old.txt"), QByteArray(500, 'x'));
        m_message->setBodyText(QStringLiteral("new"));
        m_prompts->fileAnswers.enqueue(path);
        m_files->ExportMessage();
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("new\r\n"));
    }

    // The exported text is personal, like every other file the program writes: owner only,
    // whatever the umask allows and whatever mode a replaced file had.
    void exportIsOwnerOnly() {
        // With this mask a plainly created file would come out as 0644. Setting it here keeps a
        // stricter mask in the caller's environment from giving the expected mode by itself.
        const mode_t before = ::umask(022);
        const QString fresh = m_dir.filePath(QStringLiteral("fresh.txt"));
        const QString shared = writeFile(QStringLiteral("shared.txt"), QByteArray("old"));
        // Sets 0644 explicitly, so the file about to be replaced starts out readable by group and
        // others.
        QVERIFY(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
        m_message->setBodyText(QStringLiteral("private"));
        for (const QString& path : {fresh, shared}) {
            m_prompts->fileAnswers.enqueue(path);
            m_files->ExportMessage();
        }
        ::umask(before);
        for (const QString& path : {fresh, shared}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            // The mask drops the file type and keeps the permission and special bits: 0100600 &
            // 07777 is 0600.
            QCOMPARE(info.st_mode & 07777, mode_t(0600));
        }
        QCOMPARE(m_prompts->messageTexts(), QStringList());
    }

    // Offset 6 and length 5 select "world". Copy leaves the text alone, Cut shortens it to "hello
    // ", and Paste over the first five characters turns that into "world ".
    void clipboardCommands() {
        MemoryClipboard clipboard;
        MessageEditing editing(m_state, *m_message, clipboard, *m_prompts);
        StringTarget target;
        target.text = QStringLiteral("hello world");
        target.start = 6;
        target.length = 5;

        editing.Copy(&target);
        QCOMPARE(clipboard.text(), QStringLiteral("world"));
        editing.Cut(&target);
        QCOMPARE(target.text, QStringLiteral("hello "));
        QCOMPARE(clipboard.text(), QStringLiteral("world"));
        // Cut left an empty selection at offset 6, so both values are set again to select "hello".
        target.start = 0;
        target.length = 5;
        editing.Paste(&target);
        QCOMPARE(target.text, QStringLiteral("world "));
        QCOMPARE(m_prompts->messageTexts(), QStringList());
    }

    // The command number is an index into the array of member functions in the test: 0 cut, 1
    // copy, 2 paste. Cut and copy end with an empty clipboard even though they fail, while paste
    // leaves its content in place.
    void clipboardOnControlWithoutSelection_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("clipboardAfter");
        QTest::newRow("cut") << 0
                             << "Invalid property value error in the cut routine.  Can't cut from "
                                "a combo box."
                             << "";
        QTest::newRow("copy") << 1
                              << "Invalid property value error in the copy routine.  Can't copy "
                                 "from a combo box."
                              << "";
        QTest::newRow("paste") << 2
                               << "Invalid property value error in the paste routine.  Can't "
                                  "paste to a combo box."
                               << "on the clipboard";
    }

    void clipboardOnControlWithoutSelection() {
        QFETCH(int, command);
        QFETCH(QString, expectedText);
        QFETCH(QString, clipboardAfter);
        MemoryClipboard clipboard;
        clipboard.setText(QStringLiteral("on the clipboard"));
        MessageEditing editing(m_state, *m_message, clipboard, *m_prompts);
        m_message->setBodyText(QStringLiteral("body"));
        // The signatures match, so one test body can call any of the three; at() throws on a
        // number outside the table instead of reading past it.
        const std::array<void (MessageEditing::*)(EditTarget*), 3> commands = {
            &MessageEditing::Cut, &MessageEditing::Copy, &MessageEditing::Paste};
        (editing.*commands.at(command))(nullptr);

        QCOMPARE(m_prompts->records.size(), 1);
        QCOMPARE(m_prompts->records.first().text, expectedText);
        QCOMPARE(m_prompts->records.first().title, QStringLiteral("Nimbrel"));
        QCOMPARE(m_prompts->records.first().icon, PromptIcon::None);
        QCOMPARE(clipboard.text(), clipboardAfter);
        // Without a target the commands must not fall back on the message body.
        QCOMPARE(m_message->bodyText(), QStringLiteral("body"));
    }

    // Covers the commands that need no edit target: they work on the whole body or at the
    // message's caret.
    void wholeBodyAndInsertions() {
        MemoryClipboard clipboard;
        MessageEditing editing(m_state, *m_message, clipboard, *m_prompts);
        m_message->setBodyText(QStringLiteral("ab"));
        editing.CopyMessage();
        QCOMPARE(clipboard.text(), QStringLiteral("ab"));

        // Between "a" and "b", so the insertions below must land inside the text and not at either
        // end.
        m_message->setCaretPosition(1);
        editing.InsertHeader();  // no header text: nothing is inserted
        QCOMPARE(m_message->bodyText(), QStringLiteral("ab"));
        m_state.HeaderText = QStringLiteral("HEAD");
        m_state.SignatureText = QStringLiteral("--\r\nsig");
        editing.InsertHeader();
        editing.InsertSignature();
        // The signature follows the header because the caret moves behind what was inserted.
        // Nothing is added between the pieces: "a", "HEAD", the signature, "b".
        QCOMPARE(m_message->bodyText(), QStringLiteral("aHEAD--\r\nsigb"));

        clipboard.clear();  // a clipboard without text (a picture, say) empties the body
        editing.PasteMessage();
        QCOMPARE(m_message->bodyText(), QString());
        clipboard.setText(QStringLiteral("pasted"));
        editing.PasteMessage();
        QCOMPARE(m_message->bodyText(), QStringLiteral("pasted"));
    }

    // A position counts a CRLF as two characters, a document position as one. In "a\r\nb" the "b"
    // is at 3 and at 2 respectively. A position between CR and LF maps to the place before the
    // break, and one past the end is held to the end.
    void crlfPositions_data() {
        QTest::addColumn<QString>("crlf");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("documentPos");
        QTest::newRow("start") << "a\r\nb" << 0 << 0;
        QTest::newRow("before break") << "a\r\nb" << 1 << 1;
        QTest::newRow("inside break") << "a\r\nb" << 2 << 1;
        QTest::newRow("after break") << "a\r\nb" << 3 << 2;
        QTest::newRow("end") << "a\r\nb\r\n" << 6 << 4;
        QTest::newRow("past end") << "ab" << 9 << 2;
    }

    void crlfPositions() {
        QFETCH(QString, crlf);
        QFETCH(int, position);
        QFETCH(int, documentPos);
        QCOMPARE(documentPosition(crlf, position), documentPos);
        const QString document = crlfToDocument(crlf);
        QCOMPARE(documentToCrlf(document), crlf);
        // Going back is checked only where it is unique. In "a\r\nb" positions 1 and 2 both map to
        // 1, which returns 1, so 2 is left out, as is 9 in "ab". The size check and position > 0
        // come first and keep at() within the string.
        if (position <= crlf.size() && !(position > 0 && crlf.at(position - 1) == u'\r')) {
            QCOMPARE(crlfPosition(document, documentPos), position);
        }
    }

  private:
    // Opening for writing truncates, so a name can be used again by the next row. QVERIFY returns
    // without a value and does not fit a function with a result; a failed or short write ends the
    // whole run instead.
    QString writeFile(const QString& name, const QByteArray& content) {
        QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            qFatal("cannot write the fixture");
        }
        return path;
    }

    // Shared by all tests and removed with the object. A name that a test expects to be missing,
    // such as absent.txt, must not be written by another.
    QTemporaryDir m_dir;
    AppState m_state;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<PlainMessage> m_message;
    // Declared after the objects it works on, so it is destroyed before them.
    std::unique_ptr<MessageFiles> m_files;
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMessageFiles)
#include "test_message_files.moc"
