/*
 * Exercises the Web browser options dialog against a temporary settings store: what it shows, what
 * OK writes, what Cancel leaves alone and what Help asks for. The fixture puts four known values
 * into AppState, opens the dialog and offers the same values back as a list. Box names, typed
 * texts and remembered values share one order, so whole lists can be compared at once. After a
 * button is clicked, the tests look at both places a value can live, the state in memory and the
 * keys written to the settings.
 */
#include "gui/dialogs/BrowserOptionsDialog.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;

namespace {

// The order is path, search string, start keys, end keys. memory() and the test rows use the same
// order, so a change here must be made there too.
const char* const BoxNames[] = {"Text1", "Text2", "Text3", "Text4"};

// A Web options dialog over a throwaway settings file, with the stored browser values.
struct BrowserOptionsFixture {
    SettingsFixture settings;
    RecordingHelpViewer help;

    BrowserOptionsFixture() {
        // The values are set in memory only and no key is written for them. The stored keys
        // therefore start out empty, and whatever a test finds there came from the dialog.
        AppState& state = settings.state;
        state.BrowserPath = QStringLiteral("/usr/bin/firefox");
        state.BrowserString = QStringLiteral("Mozilla Firefox");
        state.UrlStart = QStringLiteral("^l");
        state.UrlEnd = QStringLiteral("~");
    }

    // The dialog is given references into this fixture, so the fixture has to outlive it. The
    // tests declare the fixture first, which destroys the dialog before it.
    std::unique_ptr<BrowserOptionsDialog> open() {
        auto dialog =
            std::make_unique<BrowserOptionsDialog>(settings.state, settings.settings, help);
        dialog->show();
        return dialog;
    }

    // Builds a new list on each call, so a result taken before an action serves as a snapshot to
    // compare with later.
    QStringList memory() const {
        const AppState& state = settings.state;
        return {state.BrowserPath, state.BrowserString, state.UrlStart, state.UrlEnd};
    }
};

QStringList boxTexts(const BrowserOptionsDialog& dialog) {
    QStringList texts;
    for (const char* name : BoxNames) {
        texts.append(control<QLineEdit>(dialog, name)->text());
    }
    return texts;
}

// Replaces all four texts, so the list must have at least four entries. An empty entry empties its
// box.
void typeInto(const BrowserOptionsDialog& dialog, const QStringList& texts) {
    for (int k = 0; k < 4; ++k) {
        control<QLineEdit>(dialog, BoxNames[k])->setText(texts.at(k));
    }
}

}  // namespace

class TestForm15WebOptions : public QObject {
    Q_OBJECT
  private slots:
    void showsTheBrowserSettings();
    void okWritesWhatChanged_data();
    void okWritesWhatChanged();
    void cancelChangesNothing();
    void helpOpensTheWebTopic();
};

void TestForm15WebOptions::showsTheBrowserSettings() {
    BrowserOptionsFixture fixture;
    const auto dialog = fixture.open();

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Web Browser Options"));
    QVERIFY(dialog->isModal());
    QCOMPARE(boxTexts(*dialog), fixture.memory());
    QVERIFY(control<QLabel>(*dialog, "Label16")
                ->text()
                .startsWith(QStringLiteral("Nimbrel can work with your Web browser")));
    QCOMPARE(control<QLabel>(*dialog, "Label1")->text(), QStringLiteral("Web browser path:"));
    QCOMPARE(control<QLabel>(*dialog, "Label2")->text(),
             QStringLiteral("Enter the full path of the Web browser you use."));
    QCOMPARE(control<QLabel>(*dialog, "Label9")->text(),
             QStringLiteral("Special keys for key sequences:"));
    QStringList notation;
    for (const char* name : {"Label10", "Label11", "Label12", "Label13", "Label14", "Label15"}) {
        notation.append(control<QLabel>(*dialog, name)->text());
    }
    // The expected list is in parentheses because the preprocessor would otherwise take the commas
    // inside the braces as separators of macro arguments.
    QCOMPARE(
        notation,
        (QStringList{
            QStringLiteral("For the Ctrl key use a ^"), QStringLiteral("For the Alt key use a %"),
            QStringLiteral("For the Shift key use a +"), QStringLiteral("For a tab use {TAB}"),
            QStringLiteral("For a return/enter use ~"),
            QStringLiteral("For keys to be held down at the same time, enclose them with ( )")}));
    QCOMPARE(control<QPushButton>(*dialog, "Command2")->text(), QStringLiteral("OK"));
    QCOMPARE(control<QPushButton>(*dialog, "Command3")->text(), QStringLiteral("Cancel"));
    QCOMPARE(control<QPushButton>(*dialog, "Command1")->text(), QStringLiteral("Help"));
}

// "typed" is the content of the four boxes at OK, and "stored" the settings lines expected
// afterwards as section/key=value. A box that still holds its old text must add no line.
void TestForm15WebOptions::okWritesWhatChanged_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("stored");

    const QString path = QStringLiteral("/usr/bin/firefox");
    const QString search = QStringLiteral("Mozilla Firefox");
    QTest::newRow("nothing changed")
        << QStringList{path, search, QStringLiteral("^l"), QStringLiteral("~")} << QStringList();
    QTest::newRow("only the search string")
        << QStringList{path, QStringLiteral("Chromium"), QStringLiteral("^l"), QStringLiteral("~")}
        << QStringList{QStringLiteral("Web Info/BrowserString=Chromium")};
    // An emptied box counts as a change: the key is written with an empty value and is not left
    // out, so the old "~" can't come back.
    QTest::newRow("emptied box") << QStringList{path, search, QStringLiteral("^l"), QString()}
                                 << QStringList{QStringLiteral("Web Info/URLEnd=")};
    // Quotes, brackets and braces must reach the settings unaltered, since paths and key sequences
    // may contain them.
    QTest::newRow("every box, in box order")
        << QStringList{QStringLiteral("/opt/browser/run \"a b\""), QStringLiteral("Browser - ["),
                       QStringLiteral("%d"), QStringLiteral("{TAB}~")}
        << QStringList{QStringLiteral("Web Info/BrowserPath=/opt/browser/run \"a b\""),
                       QStringLiteral("Web Info/BrowserString=Browser - ["),
                       QStringLiteral("Web Info/URLStart=%d"),
                       QStringLiteral("Web Info/URLEnd={TAB}~")};
}

void TestForm15WebOptions::okWritesWhatChanged() {
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    BrowserOptionsFixture fixture;
    const auto dialog = fixture.open();

    typeInto(*dialog, typed);
    control<QPushButton>(*dialog, "Command2")->click();

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(fixture.settings.storedKeys(), stored);
    // Memory must match all four boxes in each row, including those for which nothing was written.
    QCOMPARE(fixture.memory(), typed);
    // Saving must succeed without showing the user a message.
    QCOMPARE(fixture.settings.prompts.records.size(), 0);
}

void TestForm15WebOptions::cancelChangesNothing() {
    BrowserOptionsFixture fixture;
    const QStringList before = fixture.memory();
    const auto dialog = fixture.open();

    // The four texts all differ from the fixture's values, the last one by being empty, so a leak
    // from any box would show.
    typeInto(*dialog, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), {}});
    control<QPushButton>(*dialog, "Command3")->click();

    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(fixture.memory(), before);
    // The settings are checked as well as the memory, because a value could be written to the one
    // without the other.
    QCOMPARE(fixture.settings.storedKeys(), QStringList());
}

void TestForm15WebOptions::helpOpensTheWebTopic() {
    BrowserOptionsFixture fixture;
    const auto dialog = fixture.open();

    control<QPushButton>(*dialog, "Command1")->click();

    // The count is compared first, as a failure leaves the test before first() is called on an
    // empty list.
    QCOMPARE(fixture.help.requests.size(), 1);
    const RecordingHelpViewer::Request& request = fixture.help.requests.first();
    QCOMPARE(request.helpFile,
             joinPath(fixture.settings.state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")));
    QCOMPARE(request.command, HelpCommand::Context);
    QCOMPARE(request.context, 5);
    // Help must not act as a way out: the dialog stays open and nothing is saved.
    QVERIFY(dialog->isVisible());
    QCOMPARE(fixture.settings.storedKeys(), QStringList());
}

QTEST_MAIN(TestForm15WebOptions)
#include "test_browser_options_dialog.moc"
