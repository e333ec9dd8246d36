/*
 * Checks TransferOptionsDialog against a temporary program directory, a scripted window list and a
 * recording help viewer. The record buttons are filled from EMAIL.TXT, and a click copies a record
 * into the title, header and script boxes. Nothing reaches the state or the settings file until
 * Command1 (OK) is clicked, which also lays out the header rows of PlainMessage again. A test sets
 * up the fixture first and calls open() afterwards, since the dialog reads its input while it is
 * being built and shown.
 */
#include "core/state/PlainMessage.h"
#include "gui/dialogs/TransferOptionsDialog.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedWindowSystem.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;

namespace {

// A record is eight lines: button text, window title and six headers, with blank lines for unused
// headers. Thunderbird thus has four blanks after Subject: and Mutt has none. The spaces after
// some Sylpheed entries are intended: they must not reach the boxes.
const QByteArray ThreeRecords =
    "Thunderbird\nWrite: (no subject) - Thunderbird\nTo:\nSubject:\n\n\n\n\n"
    "Sylpheed\nCompose   \nTo:  \nCc:\nSubject:   \n\n\n\n"
    "Mutt\nmutt\nTo:\nCc:\nBcc:\nSubject:\nFrom:\nReply-To:\n";
// Records that carry their transfer script, one of them empty (the plain sequence).
const QByteArray RecordsWithScripts =
    "Thunderbird\nWrite: \nTo:\nSubject:\n\n\n\n\ntranScript=to,%s,subject,msg\n"
    "Evolution\nCompose Message\nTo:\nCC:\nSubject:\n\n\n\ntranScript=\n";

// Records of mail programs that no desktop has, and the desktop's own.
const QByteArray UnknownAndDesktop =
    "Nosuch Mailer One\nNosuch Compose\nTo:\nSubject:\n\n\n\n\ntranScript=\n"
    "Desktop mail program (xdg-email)\nxdg-email\nTo:\nSubject:\nCC:\nBCC:\n\n\ntranScript=\n";

// A transfer options dialog over a throwaway program directory.
struct TransferOptionsFixture {
    // The dialog works on these objects directly, so it has to be destroyed before them. The tests
    // see to that by declaring the fixture ahead of the dialog.
    SettingsFixture settings;
    PlainMessage message;
    ScriptedWindowSystem windows;
    RecordingHelpViewer help;

    explicit TransferOptionsFixture(const QByteArray& emailTxt = ThreeRecords) {
        // Null and empty differ here: a default QByteArray() is null and leaves EMAIL.TXT out
        // altogether, while an empty but non-null one would write an empty file.
        if (!emailTxt.isNull()) {
            settings.writeDataFile(QStringLiteral("EMAIL.TXT"), emailTxt);
        }
        AppState& state = settings.state;
        // The starting values that the tests compare against. Two headers are set and the other
        // four are left alone, so a change to any box can be told from them.
        state.MailerWindowTitle = QStringLiteral("Compose: (no subject)");
        state.MailHeader1 = QStringLiteral("To:");
        state.MailHeader2 = QStringLiteral("Subject:");
        state.TransferScript = QStringLiteral("to,tab,subject,msg");
    }

    // Building the dialog is a separate step so that a test can still change the state, the window
    // list or the message rows after the fixture exists.
    std::unique_ptr<TransferOptionsDialog> open() {
        return std::make_unique<TransferOptionsDialog>(settings.state, settings.settings,
                                                       settings.prompts, message, windows, help);
    }
};

// All record buttons share one object name, so they are told apart by their place in the list:
// index 0 belongs to the first record of EMAIL.TXT. Hidden buttons are included.
QList<QPushButton*> recordButtons(const TransferOptionsDialog& dialog) {
    return dialog.findChildren<QPushButton*>(QStringLiteral("Command5"));
}

// Returns the six header boxes in order, so index 2 is Header 3. Text7 is left out because it
// holds the transfer script.
QStringList headerTexts(const TransferOptionsDialog& dialog) {
    QStringList texts;
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"}) {
        texts.append(control<QLineEdit>(dialog, name)->text());
    }
    return texts;
}

}  // namespace

class TestForm5TransferOptions : public QObject {
    Q_OBJECT
  private slots:
    void showsTheSettings();
    void recordButtonsComeFromEmailTxt();
    void recordButtonFillsTitleAndHeaders();
    void recordButtonFillsItsScript();
    void missingEmailTxtIsReported();
    void okWritesWhatChanged_data();
    void okWritesWhatChanged();
    void noMailProgramKeepsTheUsualRows();
    void windowListHoldsTheTitledWindows();
    void windowListTakesInTheDialogOnceManaged();
    void windowListFailureLeavesTheListEmpty();
    void helpOpensTheTransferTopic();
    void disabledCancelKeepsTheDialogOpen();
    void proposesTheRecordThatFitsTheDesktop_data();
    void proposesTheRecordThatFitsTheDesktop();
};

void TestForm5TransferOptions::showsTheSettings() {
    TransferOptionsFixture fixture;
    const auto dialog = fixture.open();

    QCOMPARE(dialog->windowTitle(), QStringLiteral("E-mail Transfer Options"));
    QCOMPARE(control<QComboBox>(*dialog, "Combo1")->currentText(),
             QStringLiteral("Compose: (no subject)"));
    // The extra parentheses keep the commas inside the braces from being taken as further macro
    // arguments. The empty entries match empty boxes, as Qt treats null and empty strings as
    // equal.
    QCOMPARE(headerTexts(*dialog),
             (QStringList{QStringLiteral("To:"), QStringLiteral("Subject:"), {}, {}, {}, {}}));
    QCOMPARE(control<QLineEdit>(*dialog, "Text7")->text(), QStringLiteral("to,tab,subject,msg"));
    QCOMPARE(control<QLabel>(*dialog, "Label1")->text(),
             QStringLiteral("E-mail application window to transfer to:"));
    QCOMPARE(control<QLabel>(*dialog, "Label2")->text(), QStringLiteral("E-mail headers:"));
    // The captions run from Label3 to Label8, two ahead of the header number; only the first and
    // the last are checked.
    QCOMPARE(control<QLabel>(*dialog, "Label3")->text(), QStringLiteral("Header 1"));
    QCOMPARE(control<QLabel>(*dialog, "Label8")->text(), QStringLiteral("Header 6"));
    QCOMPARE(control<QPushButton>(*dialog, "Command1")->text(), QStringLiteral("OK"));
    QCOMPARE(control<QPushButton>(*dialog, "Command2")->text(), QStringLiteral("Cancel"));
    QCOMPARE(control<QPushButton>(*dialog, "Command3")->text(), QStringLiteral("Help"));
}

void TestForm5TransferOptions::recordButtonsComeFromEmailTxt() {
    TransferOptionsFixture fixture;
    const auto dialog = fixture.open();
    dialog->show();
    // The positions compared at the end are those of the finished layout, which needs the window
    // to be on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    const QList<QPushButton*> buttons = recordButtons(*dialog);
    // The number of buttons is fixed and does not follow the file: with three records, nine
    // buttons stay hidden.
    QCOMPARE(buttons.size(), 12);
    QStringList shown;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->isVisible()) {
            shown.append(buttons.at(i)->text());
        } else {
            // An unused button keeps its placeholder text, so a record that was read but not shown
            // would be noticed here.
            QCOMPARE(buttons.at(i)->text(), QStringLiteral("?"));
        }
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("Thunderbird"), QStringLiteral("Sylpheed"),
                                 QStringLiteral("Mutt")}));
    // Two rows of six: record 1 under record 0, record 2 beside record 0.
    const QRect first = buttons.at(0)->geometry();
    // Records run down a column before they go on to the next one: same x and greater y for index
    // 1, same y and greater x for index 2.
    QCOMPARE(buttons.at(1)->geometry().x(), first.x());
    QVERIFY(buttons.at(1)->geometry().y() > first.y());
    QCOMPARE(buttons.at(2)->geometry().y(), first.y());
    QVERIFY(buttons.at(2)->geometry().x() > first.x());
}

void TestForm5TransferOptions::recordButtonFillsTitleAndHeaders() {
    TransferOptionsFixture fixture;
    const auto dialog = fixture.open();
    dialog->show();

    // Index 1 is Sylpheed. Its title is stored as Compose with three spaces behind it and must
    // arrive trimmed, and so must To: and Subject:.
    recordButtons(*dialog).at(1)->click();
    QCOMPARE(control<QComboBox>(*dialog, "Combo1")->currentText(), QStringLiteral("Compose"));
    QCOMPARE(
        headerTexts(*dialog),
        (QStringList{
            QStringLiteral("To:"), QStringLiteral("Cc:"), QStringLiteral("Subject:"), {}, {}, {}}));
    // These records have no script line, so the script from the settings stays in the box.
    QCOMPARE(control<QLineEdit>(*dialog, "Text7")->text(), QStringLiteral("to,tab,subject,msg"));

    recordButtons(*dialog).at(2)->click();
    // Mutt fills all six headers, which shows that the last box is reached as well.
    QCOMPARE(headerTexts(*dialog).last(), QStringLiteral("Reply-To:"));

    // Cancel after a record leaves every setting as it was.
    control<QPushButton>(*dialog, "Command2")->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(fixture.settings.storedKeys(), QStringList());
    QCOMPARE(fixture.settings.state.MailerWindowTitle, QStringLiteral("Compose: (no subject)"));
    // Both clicked records put Cc: into the second box, so Subject: here proves that the clicks
    // changed only the boxes.
    QCOMPARE(fixture.settings.state.MailHeader2, QStringLiteral("Subject:"));
}

void TestForm5TransferOptions::recordButtonFillsItsScript() {
    // Records of nine lines followed by records of eight: indexes 0 and 1 have a script line, 2 to
    // 4 do not. The reader has to notice the optional line, because a fixed step would take later
    // records from the wrong place.
    TransferOptionsFixture fixture(RecordsWithScripts + ThreeRecords);
    const auto dialog = fixture.open();
    dialog->show();
    auto* script = control<QLineEdit>(*dialog, "Text7");

    recordButtons(*dialog).at(0)->click();
    QCOMPARE(control<QComboBox>(*dialog, "Combo1")->currentText(), QStringLiteral("Write:"));
    QCOMPARE(script->text(), QStringLiteral("to,%s,subject,msg"));
    // An empty script line chooses the plain sequence.
    recordButtons(*dialog).at(1)->click();
    QCOMPARE(script->text(), QString());
    QCOMPARE(headerTexts(*dialog).at(1), QStringLiteral("CC:"));
    // A record without a script line leaves the box as it is.
    script->setText(QStringLiteral("to,msg"));
    recordButtons(*dialog).at(2)->click();
    QCOMPARE(script->text(), QStringLiteral("to,msg"));
    // Mutt is the last of the five, so finding it at index 4 shows that the mixed record lengths
    // were all counted correctly.
    QCOMPARE(recordButtons(*dialog).at(4)->text(), QStringLiteral("Mutt"));
}

void TestForm5TransferOptions::missingEmailTxtIsReported() {
    // The null array means that no EMAIL.TXT is written.
    TransferOptionsFixture fixture{QByteArray()};
    const auto dialog = fixture.open();

    // The message is expected as soon as the dialog is built, before it is shown, and it must be
    // the only one.
    QCOMPARE(fixture.settings.prompts.messageTexts(),
             QStringList{QStringLiteral("File not found error in the load routine.  Couldn't load "
                                        "EMAIL.TXT.  Is it in the same directory as Nimbrel?")});
    for (QPushButton* button : recordButtons(*dialog)) {
        // The dialog was never shown, so isVisible() would be false for every button. isHidden()
        // is true only for those that would stay away even when the dialog appears.
        QVERIFY(button->isHidden());
    }
    // The fields can still be filled in by hand.
    QCOMPARE(headerTexts(*dialog).first(), QStringLiteral("To:"));
}

// The stored column holds just the entries that differ from the fixture's starting values, in the
// order title, headers, script.
void TestForm5TransferOptions::okWritesWhatChanged_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("stored");

    const QStringList same{QStringLiteral("To:"), QStringLiteral("Subject:"), {}, {}, {}, {}};
    // OK without a change writes no entry at all.
    QTest::newRow("nothing changed") << QStringLiteral("Compose: (no subject)") << same
                                     << QStringLiteral("to,tab,subject,msg") << QStringList();
    // Putting CC: second moves Subject: to third place, so Header2 and Header3 are both written
    // while Header1 is not. The emptied script is stored as an empty value.
    QTest::newRow("header and script")
        << QStringLiteral("Compose: (no subject)") << QStringList{QStringLiteral("To:"),
                                                                  QStringLiteral("CC:"),
                                                                  QStringLiteral("Subject:"),
                                                                  {},
                                                                  {},
                                                                  {}}
        << QString()
        << QStringList{QStringLiteral("Mailer Info/Header2=CC:"),
                       QStringLiteral("Mailer Info/Header3=Subject:"),
                       QStringLiteral("Mailer Info/tranScript=")};
    // One emptied header is respected as long as another is still filled: Header1 is stored empty
    // and Subject: stays in the second place.
    QTest::newRow("title and emptied first header")
        << QStringLiteral("Composer") << QStringList{{}, QStringLiteral("Subject:"), {}, {}, {}, {}}
        << QStringLiteral("to,tab,subject,msg")
        << QStringList{QStringLiteral("Mailer Info/Emailer=Composer"),
                       QStringLiteral("Mailer Info/Header1=")};
}

void TestForm5TransferOptions::okWritesWhatChanged() {
    QFETCH(QString, title);
    QFETCH(QStringList, headers);
    QFETCH(QString, script);
    QFETCH(QStringList, stored);
    TransferOptionsFixture fixture;
    // Rows as a previous layout left them: OK lays them out again in any case.
    for (int row = 1; row <= 6; ++row) {
        // All six rows start visible with a wrong caption, so a row that OK failed to touch shows
        // up in the checks below, even where no setting changed.
        fixture.message.setHeaderCaption(row, QStringLiteral("old"));
        fixture.message.setHeaderVisible(row, true);
    }
    const auto dialog = fixture.open();
    dialog->show();
    // Types into the editable part of the combo box; no list item is selected, as none has this
    // text.
    control<QComboBox>(*dialog, "Combo1")->setEditText(title);
    const char* names[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};
    for (int k = 0; k < 6; ++k) {
        control<QLineEdit>(*dialog, names[k])->setText(headers.at(k));
    }
    control<QLineEdit>(*dialog, "Text7")->setText(script);
    control<QPushButton>(*dialog, "Command1")->click();

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fixture.settings.storedKeys(), stored);
    const AppState& state = fixture.settings.state;
    QCOMPARE(state.MailerWindowTitle, title);
    QCOMPARE(state.TransferScript, script);
    for (int row = 1; row <= 6; ++row) {
        // Rows count from 1 and the list from 0, hence row - 1.
        QCOMPARE(state.mailHeader(row), headers.at(row - 1));
        // A row is visible exactly when its header has text. The caption of a hidden row does not
        // matter and is not compared.
        QCOMPARE(fixture.message.headerVisible(row), !headers.at(row - 1).isEmpty());
        if (!headers.at(row - 1).isEmpty()) {
            QCOMPARE(fixture.message.headerCaption(row), headers.at(row - 1));
        }
    }
}

// A first run where the user chooses no mail program must still end with To: and Subject:.
void TestForm5TransferOptions::noMailProgramKeepsTheUsualRows() {
    TransferOptionsFixture fixture(UnknownAndDesktop);
    AppState& state = fixture.settings.state;
    // The title and both headers must be empty before the dialog opens, as on a first run;
    // otherwise the earlier settings would be shown and kept.
    state.MailerWindowTitle.clear();
    state.MailHeader1.clear();
    state.MailHeader2.clear();
    const auto dialog = fixture.open();
    dialog->show();
    // Six empty boxes: no record was proposed, so the headers found after OK cannot have come from
    // the file.
    QCOMPARE(headerTexts(*dialog), QStringList(6));

    control<QPushButton>(*dialog, "Command1")->click();

    const QStringList usual{QStringLiteral("To:"), QStringLiteral("Subject:"),
                            QStringLiteral("CC:"), QStringLiteral("BCC:")};
    for (int row = 1; row <= 6; ++row) {
        // Four usual headers fill rows 1 to 4, while rows 5 and 6 stay empty and hidden.
        const QString expected = row <= 4 ? usual.at(row - 1) : QString();
        QCOMPARE(state.mailHeader(row), expected);
        QCOMPARE(fixture.message.headerVisible(row), row <= 4);
    }
    QCOMPARE(fixture.message.headerCaption(1), QStringLiteral("To:"));
    // The usual headers are also written to the settings file and not just set in the state. The
    // list may hold more entries, so only this one is asked for.
    QVERIFY(fixture.settings.storedKeys().contains(QStringLiteral("Mailer Info/Header1=To:")));
}

void TestForm5TransferOptions::windowListHoldsTheTitledWindows() {
    TransferOptionsFixture fixture;
    fixture.windows.addWindow(QStringLiteral("Inbox - Thunderbird"));
    // A window without a title cannot be chosen by its title and must not leave a blank entry in
    // the list.
    fixture.windows.addWindow(QString());
    fixture.windows.addWindow(QStringLiteral("Terminal"));
    const auto dialog = fixture.open();
    dialog->show();

    auto* combo = control<QComboBox>(*dialog, "Combo1");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items.append(combo->itemText(i));
    }
    QCOMPARE(items,
             (QStringList{QStringLiteral("Inbox - Thunderbird"), QStringLiteral("Terminal")}));
    // Filling the list does not replace the stored title.
    QCOMPARE(combo->currentText(), QStringLiteral("Compose: (no subject)"));

    // Index 1 is Terminal. Choosing it replaces the text in the box, and OK then stores the title
    // alone, because the headers and the script are unchanged.
    combo->setCurrentIndex(1);
    control<QPushButton>(*dialog, "Command1")->click();
    QCOMPARE(fixture.settings.state.MailerWindowTitle, QStringLiteral("Terminal"));
    QCOMPARE(fixture.settings.storedKeys(),
             QStringList{QStringLiteral("Mailer Info/Emailer=Terminal")});
}

// A window manager takes a new window on a moment after it is shown: the list is read again
// then, so the dialog's own title is in it.
void TestForm5TransferOptions::windowListTakesInTheDialogOnceManaged() {
    TransferOptionsFixture fixture;
    fixture.windows.addWindow(QStringLiteral("Terminal"));
    const auto dialog = fixture.open();
    dialog->show();
    auto* combo = control<QComboBox>(*dialog, "Combo1");
    // Right after show() the list holds only the window that was there before.
    QCOMPARE(combo->count(), 1);

    // Plays the window manager's part by adding the dialog under its real window ID, after the
    // first reading of the list.
    fixture.windows.windows.append(
        {WindowId(dialog->winId()), QStringLiteral("E-mail Transfer Options")});

    // QTRY_COMPARE keeps the event loop running until the count is right or the time is up, which
    // gives the delayed second reading its chance. A plain QCOMPARE would look too early.
    QTRY_COMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("Terminal"));
    QCOMPARE(combo->itemText(1), QStringLiteral("E-mail Transfer Options"));
    // The second reading must not replace the stored title either.
    QCOMPARE(combo->currentText(), QStringLiteral("Compose: (no subject)"));
}

void TestForm5TransferOptions::windowListFailureLeavesTheListEmpty() {
    TransferOptionsFixture fixture;
    fixture.windows.addWindow(QStringLiteral("Terminal"));
    // A window exists as well, so the empty list can only be the result of the error.
    fixture.windows.error = QStringLiteral("Cannot open the X display \"\"");
    const auto dialog = fixture.open();
    dialog->show();

    auto* combo = control<QComboBox>(*dialog, "Combo1");
    QCOMPARE(combo->count(), 0);
    // The reason is given in the tool tip, and the title box stays usable with its stored text.
    QCOMPARE(combo->toolTip(), QStringLiteral("Cannot open the X display \"\""));
    QCOMPARE(combo->currentText(), QStringLiteral("Compose: (no subject)"));
}

void TestForm5TransferOptions::helpOpensTheTransferTopic() {
    TransferOptionsFixture fixture;
    const auto dialog = fixture.open();
    control<QPushButton>(*dialog, "Command3")->click();

    QCOMPARE(fixture.help.requests.size(), 1);
    // The help file is looked for in the program directory, not in the current one.
    QCOMPARE(fixture.help.requests.first().helpFile,
             joinPath(fixture.settings.state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")));
    QCOMPARE(fixture.help.requests.first().command, HelpCommand::Context);
    // The topic is chosen by number, so this value has to agree with the context number the dialog
    // passes.
    QCOMPARE(fixture.help.requests.first().context, 10);
}

void TestForm5TransferOptions::disabledCancelKeepsTheDialogOpen() {
    TransferOptionsFixture fixture;
    const auto dialog = fixture.open();
    dialog->setCancelEnabled(false);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // The buttons are numbered the other way round than in the PGP options dialog: here Command2
    // is Cancel and Command1 is OK.
    QVERIFY(!control<QPushButton>(*dialog, "Command2")->isEnabled());
    // Escape and close() would both normally reject a QDialog; with Cancel disabled neither may
    // hide it.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    dialog->close();
    QVERIFY(dialog->isVisible());

    control<QPushButton>(*dialog, "Command1")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

// The window column is the title of an open window and stored the title already in the settings;
// title and header3 are what the boxes must show on opening.
void TestForm5TransferOptions::proposesTheRecordThatFitsTheDesktop_data() {
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("header3");
    const QString desktop = QStringLiteral("xdg-email");
    // Under Wayland the desktop's own record is proposed although it comes second in the file. CC:
    // as third header identifies it, since the other record has only two headers.
    QTest::newRow("wayland") << true << QString() << QString() << desktop << QStringLiteral("CC:");
    // The record is found by its name, Nosuch Mailer One, inside the title of an open window. What
    // goes into the box is the record's own title, Nosuch Compose, not the title of the window
    // found.
    QTest::newRow("x11, its window open")
        << false << QStringLiteral("Inbox - Nosuch Mailer One") << QString()
        << QStringLiteral("Nosuch Compose") << QString();
    // With no matching window under X11 the boxes stay empty; the desktop record is not used as a
    // fallback.
    QTest::newRow("x11, nothing found")
        << false << QString() << QString() << QString() << QString();
    // A title already in the settings wins over the proposal, even under Wayland, and the headers
    // are then left alone too.
    QTest::newRow("already chosen") << true << QString() << QStringLiteral("Compose: (no subject)")
                                    << QStringLiteral("Compose: (no subject)") << QString();
}

// Nothing is written until OK: the proposal only fills the boxes.
void TestForm5TransferOptions::proposesTheRecordThatFitsTheDesktop() {
    QFETCH(bool, wayland);
    QFETCH(QString, window);
    QFETCH(QString, stored);
    QFETCH(QString, title);
    QFETCH(QString, header3);
    TransferOptionsFixture fixture(UnknownAndDesktop);
    AppState& state = fixture.settings.state;
    state.Session.wayland = wayland;
    state.MailerWindowTitle = stored;
    // The headers set by the fixture are removed so that whatever the third box shows can be put
    // down to the proposal.
    state.MailHeader1.clear();
    state.MailHeader2.clear();
    if (!window.isEmpty()) {
        fixture.windows.addWindow(window);
    }
    const auto dialog = fixture.open();
    dialog->show();

    QCOMPARE(control<QComboBox>(*dialog, "Combo1")->currentText(), title);
    QCOMPARE(headerTexts(*dialog).at(2), header3);
    // The proposal must leave the settings file alone until the user confirms it.
    QCOMPARE(fixture.settings.storedKeys(), QStringList());
}

QTEST_MAIN(TestForm5TransferOptions)
#include "test_transfer_options_dialog.moc"
