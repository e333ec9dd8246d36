// The main window's menu tree: every caption, access key, shortcut and design state, in order.

#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

using namespace nimbrel;

namespace {

// One row per menu entry in menu order: parent menu, name, caption ("-" for a separator),
// shortcut, and flags: c check item, x checked, d disabled, h invisible.
struct Entry {
    // Holds the object name of the action that opens the enclosing menu, and is empty for the
    // entries of the menu bar itself. collect() reports the same name for each action it finds, so
    // the two can be compared directly.
    const char* parent;
    const char* name;
    // Left empty for TransferNym, whose text expectedCaption() builds at run time.
    const char* caption;
    // Written in Qt's portable form, such as "Ctrl+Shift+A", with an empty string for no shortcut.
    // The check reads the action's primary shortcut, so an additional key bound to the same
    // command would not show up here.
    const char* shortcut;
    // The letters are looked up one by one, so their order is free: "cx" means a check item that
    // starts out checked, and an empty string a plain entry that is enabled and visible.
    const char* flags;
};

// The order is depth first: the rows of a submenu follow directly after the row that opens it, as
// the five OptionsAdv rows do before RMNull1 goes on with RemailerMenu. A row is matched to an
// action by its position, so an entry added to the window needs its row at the same place, or the
// rows behind it are compared with the wrong actions. The names also serve as test row tags and as
// lookup keys, so each has to be unique.
const Entry expectedTree[] = {
    {"", "FileMenu", "&File", "", ""},
    {"FileMenu", "FileImport", "&Import message...", "", ""},
    {"FileMenu", "FileExport", "&Export message...", "", ""},
    {"FileMenu", "FileNull1", "-", "", ""},
    {"FileMenu", "FileSave", "&Save settings", "", ""},
    {"FileMenu", "FileOptions", "&Options...", "", ""},
    {"FileMenu", "FileNull", "-", "", ""},
    {"FileMenu", "FileExit", "E&xit", "", ""},
    {"", "EditMenu", "&Edit", "", ""},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", ""},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", ""},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", ""},
    {"EditMenu", "EditSep", "-", "", ""},
    {"EditMenu", "EditClrAll", "Clear &all", "Ctrl+R", ""},
    {"EditMenu", "EditClrMsg", "Clea&r message", "Ctrl+L", ""},
    {"EditMenu", "EditCopyMsg", "Cop&y message", "Ctrl+M", ""},
    {"EditMenu", "EditPasteMsg", "Past&e message", "Ctrl+P", ""},
    {"EditMenu", "EditSep1", "-", "", ""},
    {"EditMenu", "EditHeader", "Insert header", "Ctrl+H", ""},
    {"EditMenu", "EditSig", "Insert signature", "Ctrl+G", ""},
    {"EditMenu", "EditOptions", "Options...", "", ""},
    {"", "PGPMenu", "&PGP", "", ""},
    {"PGPMenu", "PGPEncrypt", "&Encrypt message", "", ""},
    {"PGPMenu", "PGPEnSign", "Encrypt and &sign message", "", ""},
    {"PGPMenu", "PGPSign", "&Clear sign message", "", ""},
    {"PGPMenu", "PGPDecrypt", "&Decrypt message", "", ""},
    {"PGPMenu", "PGPSep", "-", "", ""},
    {"PGPMenu", "PGPMultiple", "Use multiple keys", "", "c"},
    {"PGPMenu", "PGPSelf", "Encrypt to self", "", "c"},
    {"PGPMenu", "PGPEyes", "Eyes only", "", "c"},
    {"PGPMenu", "PGPConvent", "Conventional encrypt", "", "c"},
    {"PGPMenu", "PGPObscurity", "Obscurity", "", "c"},
    {"PGPMenu", "PGPFile", "File as input", "", "c"},
    {"PGPMenu", "PGPSep1", "-", "", ""},
    {"PGPMenu", "PGPAdd", "Update public &key ring", "", ""},
    {"PGPMenu", "PGPAddKey", "&Add key from message", "", ""},
    {"PGPMenu", "PGPDeleteKey", "Delete key...", "", ""},
    {"PGPMenu", "PGPInsertKey", "&Insert key in message...", "", ""},
    {"PGPMenu", "PGP2", "-", "", ""},
    {"PGPMenu", "PGPMin", "Run PGP minimized", "", "c"},
    {"PGPMenu", "PGPClose", "Auto-close PGP", "", "c"},
    {"PGPMenu", "PGPOptions", "&Options...", "", ""},
    {"", "RemailerMenu", "&Remailers", "", ""},
    {"RemailerMenu", "RemailersCP", "Cypherpunk", "", "cx"},
    {"RemailerMenu", "RemailersMix", "Mixmaster", "", "c"},
    {"RemailerMenu", "RemailersAnonSend", "Anon-Send", "", "c"},
    {"RemailerMenu", "RemailersXAnon", "X-Anon", "", "c"},
    {"RemailerMenu", "RemailersNull", "-", "", ""},
    {"RemailerMenu", "OptionsAdv", "Advanced C&ypherpunk", "", ""},
    {"OptionsAdv", "RemailersPGP", "Encrypt to remailer(s)", "", "c"},
    {"OptionsAdv", "RemailersHash", "Replace subject", "", "c"},
    {"OptionsAdv", "RemailersLatent", "Use latent time", "", "c"},
    {"OptionsAdv", "RemailersCut", "Use cutmarks", "", "c"},
    {"OptionsAdv", "RemailersPost", "Post to USENET", "", "c"},
    {"RemailerMenu", "RMNull1", "-", "", ""},
    {"RemailerMenu", "RemailersUpdate", "Get remailer info...", "", ""},
    {"RemailerMenu", "RemailersStats", "Update &statistics...", "", ""},
    {"RemailerMenu", "RemailersPreview", "&Preview chain...", "", ""},
    {"RemailerMenu", "RemailersPreviewFirst", "Preview &before sending", "", "c"},
    {"", "UseNetMenu", "&Newsgroups", "", ""},
    {"UseNetMenu", "USENETNone", "None", "", "cx"},
    {"UseNetMenu", "USENETGate", "E-mail gateway", "", "c"},
    {"UseNetMenu", "UseNetAnonSend", "Anon-Send", "", "c"},
    {"UseNetMenu", "USENETXAnon", "X-Anon", "", "c"},
    {"", "TransferMenu", "E-&mail", "", ""},
    {"TransferMenu", "TransferSend", "&Send message", "Ctrl+S", ""},
    {"TransferMenu", "ReamilerAppend", "&Append info to message", "Ctrl+Shift+A", ""},
    {"TransferMenu", "TransferAS", "A&ppend and send", "", ""},
    {"TransferMenu", "TransferNull2", "-", "", ""},
    {"TransferMenu", "TransferEu", "Transfer to &e-mail app", "Ctrl+T", ""},
    {"TransferMenu", "TransferAT", "Append and &transfer", "", ""},
    {"TransferMenu", "TransferOptions", "T&ransfer options...", "", ""},
    {"TransferMenu", "TransferNull1", "-", "", "h"},
    {"TransferMenu", "TransferCheck", "&Check for encrypted mail", "", "h"},
    {"TransferMenu", "TransferGet", "&Get message (1 of 1)", "", "h"},
    {"", "NymMenu", "N&ym", "", ""},
    {"NymMenu", "TransferNym", "", "", ""},  // caption built with the nym server's name
    {"NymMenu", "NymPass", "C&hange nym password", "", ""},
    {"NymMenu", "NymNull1", "-", "", ""},
    {"NymMenu", "TransferPrepare", "&Prepare nym message ", "Ctrl+N", ""},
    {"NymMenu", "TransferEncrypt", "&Encrypt nym message", "", ""},
    {"", "WebMenu", "&Web", "", ""},
    {"WebMenu", "WebOptions", "&Options...", "", ""},
    {"WebMenu", "Web1", "Web1", "", ""},
    {"", "HelpMenu", "&Help", "", ""},
    {"HelpMenu", "HelpAbout", "&About...", "", ""},
    {"HelpMenu", "HelpInfo", "&Information...", "", ""},
    {"HelpMenu", "HelpSend", "&Send feedback", "", ""},
};

// Gives the text the menu should show for a row. One entry depends on a value from the program, so
// a fixed string in the table would have to be changed along with it.
QString expectedCaption(const Entry& e) {
    if (QByteArray(e.name) == "TransferNym") {
        // With a host of nym.example this gives "&Create nym.example nym...", the ampersand
        // marking C as the access key.
        return QStringLiteral("&Create ") + NymServerHost() + QStringLiteral(" nym...");
    }
    return QString::fromLatin1(e.caption);
}

// The actions of a menu (or the menu bar) in display order, each with its enclosing menu's
// name, walking submenus where they stand.
void collect(const QList<QAction*>& actions, const QString& parent,
             QList<QPair<QString, QAction*>>& out) {
    for (QAction* a : actions) {
        // The action goes in before its submenu is walked, which puts a parent ahead of its
        // children just as in the table. The list is only appended to, so the caller has to pass
        // an empty one.
        out.append({parent, a});
        if (a->menu() != nullptr) {
            // The name passed down is that of the action that opens the submenu, not that of the
            // QMenu object, and this is what Entry::parent is compared with.
            collect(a->menu()->actions(), a->objectName(), out);
        }
    }
}

}  // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so a row sees
// a newly built window and no check mark or added web item carries over from another.
class TestForm1Menus : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The order follows the dependencies: the dialogs are built on the state, the window on
        // both, and the helper parts on the window.
        m_state = std::make_unique<AppState>();
        m_dialogs = std::make_unique<ScriptedEngineDialogs>(*m_state);
        m_window = std::make_unique<MainWindow>(
            MainWindowServices{*m_state, m_prompts, m_clipboard, m_help, *m_dialogs});
        m_parts = std::make_unique<MainWindowTestParts>(MainWindowTestParts::Services{
            *m_state, *m_window, m_prompts, m_clipboard, *m_dialogs, m_runner});
    }
    void cleanup() {
        // The parts were built on the window, so they have to go before it does.
        m_parts.reset();
        m_window.reset();
    }

    void entryMatchesDesign_data() {
        QTest::addColumn<int>("index");
        // Only the index travels through the data table. Entry is a local struct without a
        // registered meta type, and the index is needed anyway to find the action at the same
        // position.
        for (int i = 0; i < int(std::size(expectedTree)); ++i) {
            QTest::newRow(expectedTree[i].name) << i;
        }
    }

    // Compares one table row with the action at the same position, both through the QAction itself
    // and through the window's own lookups by name. The whole tree is collected again for each row
    // because each row has its own window.
    void entryMatchesDesign() {
        QFETCH(int, index);
        const Entry& e = expectedTree[index];
        QList<QPair<QString, QAction*>> entries;
        collect(m_window->menuBar()->actions(), QString(), entries);
        // A failed comparison leaves the function, so this also keeps entries.at(index) within
        // range. One surplus or absent menu entry therefore fails all rows, not just the one
        // concerned.
        QCOMPARE(entries.size(), qsizetype(std::size(expectedTree)));
        const auto& [parent, a] = entries.at(index);

        QCOMPARE(a->objectName(), QLatin1String(e.name));
        QCOMPARE(parent, QLatin1String(e.parent));
        // The lookup by name has to return the very same action object, since other tests reach
        // the commands through it.
        QCOMPARE(m_window->menuAction(QLatin1String(e.name)), a);
        const QByteArray flags(e.flags);
        // Separators are compared by kind alone, because their text is of no interest; the checks
        // below the branch apply to them too.
        if (QByteArray(e.caption) == "-") {
            QVERIFY(a->isSeparator());
        } else {
            QVERIFY(!a->isSeparator());
            QCOMPARE(a->text(), expectedCaption(e));
            QCOMPARE(m_window->caption(QLatin1String(e.name)), expectedCaption(e));
        }
        // The portable form keeps the comparison independent of the platform and its language,
        // where the native text of a key may differ.
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), QLatin1String(e.shortcut));
        QCOMPARE(a->isCheckable(), flags.contains('c'));
        QCOMPARE(a->isChecked(), flags.contains('x'));
        QCOMPARE(m_window->isChecked(QLatin1String(e.name)), flags.contains('x'));
        // The toolkit counts an invisible action as disabled as well.
        QCOMPARE(a->isEnabled(), !flags.contains('d') && !flags.contains('h'));
        // The window's answer is about the enabled state alone. For TransferCheck, flagged "h",
        // the QAction reports disabled while the window still has to report enabled.
        QCOMPARE(m_window->isEnabled(QLatin1String(e.name)), !flags.contains('d'));
        QCOMPARE(a->isVisible(), !flags.contains('h'));
        QCOMPARE(m_window->isVisible(QLatin1String(e.name)), !flags.contains('h'));
    }

    // The web items count from one: index 0 yields a null pointer, the designed Web1 is item 1,
    // and the first one added at run time becomes item 2 at the end of the menu.
    void webArrayStartsWithItemOne() {
        QCOMPARE(m_window->webItemCount(), 1);
        QCOMPARE(m_window->webItem(1), m_window->menuAction(QStringLiteral("Web1")));
        QCOMPARE(m_window->webItem(0), nullptr);
        QAction* second = m_window->addWebItem(QStringLiteral("&Second page"));
        QCOMPARE(m_window->webItem(2), second);
        QCOMPARE(m_window->menuAction(QStringLiteral("WebMenu"))->menu()->actions().last(), second);
        QList<int> chosen;
        connect(m_window.get(), &MainWindow::webItemTriggered, this,
                [&chosen](int index) { chosen.append(index); });
        second->trigger();
        // The signal carries the same one-based index that webItem() takes, and it is sent once
        // for each trigger.
        QCOMPARE(chosen, QList<int>{2});
    }

    // A menu shortcut reaches its command even while a text field has its own binding for the
    // key: Ctrl+V pastes from the program's clipboard, not through the field.
    void shortcutWinsOverTextField_data() {
        // The row is the number the window's header functions take, and the field is the object
        // name of the edit widget in that row. The two have to belong together, as the key goes to
        // the widget while the result is read through the row.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::newRow("To: box") << 1 << "Combo2";
        QTest::newRow("Subject: box") << 2 << "Text2";
    }

    void shortcutWinsOverTextField() {
        QFETCH(int, row);
        QFETCH(QString, field);
        m_window->show();
        // Qt matches window shortcuts only in the active window, so without this wait the key
        // press could reach the field alone.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // A hidden widget cannot take the focus, so the row is shown first.
        m_window->setHeaderVisible(row, true);
        auto* box = m_window->findChild<QWidget*>(field);
        box->setFocus();
        // The text is put only into the clipboard object handed to the window. Finding it in the
        // header row afterwards shows that the menu command ran and not the field's own paste.
        m_clipboard.setText(QStringLiteral("pasted by the menu"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_window->headerText(row), QStringLiteral("pasted by the menu"));
    }

    // Ctrl+A selects all in a text field, as everywhere else; outside the fields it is still
    // "Append info to message", which has Ctrl+Shift+A in every field and outside them.
    void selectAllInTextFields() {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Counts how often the append command runs, so that a key press that selects text can be
        // told from one that reaches the menu.
        int appended = 0;
        connect(m_window->menuAction(QStringLiteral("ReamilerAppend")), &QAction::triggered, this,
                [&appended] { ++appended; });
        auto* body = m_window->findChild<QPlainTextEdit*>(QStringLiteral("Text5"));
        m_window->setBodyText(QStringLiteral("two\r\nlines\r\n"));
        body->setFocus();
        QTest::keyClick(body, Qt::Key_A, Qt::ControlModifier);
        // The lengths are compared and not the texts, because selectedText() has U+2029 where
        // toPlainText() has a newline. Both are one character, so equal lengths mean that
        // everything is selected.
        QCOMPARE(body->textCursor().selectedText().size(), body->toPlainText().size());
        auto* subject = m_window->findChild<QLineEdit*>(QStringLiteral("Text2"));
        m_window->setHeaderVisible(2, true);
        m_window->setHeaderText(2, QStringLiteral("subject"));
        subject->setFocus();
        QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(subject->selectedText(), QStringLiteral("subject"));
        // Neither of the two presses so far may have reached the menu command.
        QCOMPARE(appended, 0);

        // The selector stands for a place outside the text fields, where the same key has to run
        // the command.
        auto* selector = m_window->findChild<QWidget*>(QStringLiteral("Combo1"));
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(appended, 1);

        // The element type is spelled out because the three pointers have different types and no
        // common one would be deduced.
        for (QWidget* field : std::initializer_list<QWidget*>{body, subject, selector}) {
            field->setFocus();
            // The count is already 1 here, so each field is checked by the increase: the three
            // presses take it to 2, 3 and 4.
            const int before = appended;
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(appended == before + 1, qPrintable(field->objectName()));
        }
    }

  private:
    // Members are destroyed in reverse order of declaration, so the parts and the window go before
    // the services they were built on, and the state goes last.
    std::unique_ptr<AppState> m_state;
    ScriptedPrompts m_prompts;
    // Unlike the window, this object lives as long as the test class, so a text set by one test is
    // still there in the next unless it is overwritten.
    MemoryClipboard m_clipboard;
    RecordingHelpViewer m_help;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    RecordingRunner m_runner;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindowTestParts> m_parts;
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestForm1Menus)
#include "test_main_window_menus.moc"
