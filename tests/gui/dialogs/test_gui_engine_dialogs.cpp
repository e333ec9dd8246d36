/*
 * Opens the real dialogs of GuiEngineDialogs and answers them from callbacks while they are modal,
 * then checks what reached AppState and the message. The first tests call the dialogs directly;
 * the later ones let a ChainBuilder ask for them during a build. AppState carries data both ways,
 * since the key chooser reads the sought key from the same field it writes the choice to. Each
 * ModalAnswer has to exist before the call that opens its dialogs, because that call does not
 * return until they are closed.
 */
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/GuiEngineDialogs.h"
#include "gui/dialogs/PauseDialog.h"
#include "tests/support/DialogInput.h"
#include "tests/support/KeyListFixture.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/WidgetLookup.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The user ID expected in SelectedKeyIds once the second entry of the key list is chosen.
const QString Bob = u"Bob Roe <bob@example.com>"_s;

// Entry n of the remailer list, as the selector and the chain editor show it.
QString remailer(int n) {
    return (u"m%1@remail.example"_s.arg(n)).leftJustified(33) + u"  0:12:00 99.90%"_s;
}

// The engine's dialogs over a stand-in main window and a message in memory.
struct EngineDialogsFixture {
    KeyListFixture keys;
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    QWidget window;
    // Built from state and prompts, so it has to stay declared below them.
    GuiEngineDialogs dialogs{state, prompts};

    EngineDialogsFixture() {
        state.ProgramDirectory = keys.path();
        // Hands over the parent window and the message the dialogs work with, before any of them
        // is opened.
        dialogs.attachWindow(window, message);
    }

    // A message to r@dest.example with two remailers in the selector, selection chosen and
    // one option of the Remailers menu checked.
    void writeMessage(const QString& selection, const QString& option) {
        // The list position is also the selector index, so selection must equal one of these four
        // texts exactly.
        const QStringList items{u"none"_s, u"chain"_s, remailer(1), remailer(2)};
        for (const QString& item : items) {
            message.addSelectorItem(item);
        }
        message.selectSelectorItem(int(items.indexOf(selection)));
        message.setToText(u"r@dest.example"_s);
        message.setBodyText(u"Hello."_s + CRLF);
        message.setChecked(option, true);
    }
};

// Label2 holds the upper line of the key chooser's caption and Label1 the line below it.
QString firstCaptionLine(const QDialog& dialog) {
    return control<QLabel>(dialog, "Label2")->text();
}

}  // namespace

class TestGuiEngineDialogs : public QObject {
    Q_OBJECT
  private slots:
    void keyChooserNamesTheSoughtKey();
    void captionedChooserIsForOneOpening();
    void multipleKeysLeaveTheToField();
    void os2PauseIsOneWindowHiddenBetweenRuns();
    void chainBuilderUsesTheDialogs();
    void cancelledAdvancedOptionsStopTheBuild();
    void okAfterACancelGoesOn();
};

void TestGuiEngineDialogs::keyChooserNamesTheSoughtKey() {
    EngineDialogsFixture f;
    // SelectedKeyIds goes in as the key that was not found, which the caption names, and comes
    // back as the full user ID of the entry chosen.
    f.state.SelectedKeyIds = u"bob"_s;
    QString caption;
    const QWidget* parent = nullptr;
    ModalAnswer chooser([&](QDialog& shown) {
        caption = firstCaptionLine(shown);
        parent = shown.parentWidget();
        // Row 1 is the second entry, so a chooser that simply returned the first one would fail.
        control<QListWidget>(shown, "List1")->item(1)->setSelected(true);
        press(shown, "Command1");
    });

    f.dialogs.showKeyChooser();

    QVERIFY(chooser.answered());
    QCOMPARE(caption, u"Couldn't find the key for bob."_s);
    QCOMPARE(parent, &f.window);
    QCOMPARE(f.state.SelectedKeyIds, Bob);
}

void TestGuiEngineDialogs::captionedChooserIsForOneOpening() {
    EngineDialogsFixture f;
    f.state.SelectedKeyIds = u"an unknown recepient"_s;
    QStringList captions;
    // The callbacks answer the windows in the order they open: the captioned chooser first, then
    // the ordinary one.
    ModalAnswer chooser({[&](QDialog& shown) {
                             captions << firstCaptionLine(shown)
                                      << control<QLabel>(shown, "Label1")->text();
                             press(shown, "Command2");
                         },
                         [&](QDialog& shown) {
                             captions << firstCaptionLine(shown);
                             press(shown, "Command2");
                         }});

    f.dialogs.showKeyChooserCaptioned(u"Select which user's public key to insert"_s,
                                      u"at the cursor in your message."_s);
    // Leaving with Command2 puts the word "null" in the field, so the key sought next has to be
    // set again before the second opening.
    QCOMPARE(f.state.SelectedKeyIds, u"null"_s);
    f.state.SelectedKeyIds = u"carol"_s;
    f.dialogs.showKeyChooser();

    QVERIFY(chooser.answered());
    // The third caption shows that the text given for the first opening is not used for the
    // second.
    QCOMPARE(captions, (QStringList{u"Select which user's public key to insert"_s,
                                    u"at the cursor in your message."_s,
                                    u"Couldn't find the key for carol."_s}));
}

void TestGuiEngineDialogs::multipleKeysLeaveTheToField() {
    EngineDialogsFixture f;
    // The To field already names a remailer here, and choosing recipients' keys must not overwrite
    // it.
    f.message.setToText(u"m1@remail.example"_s);
    f.state.OwnKeyId = u"\"Jane Doe <jane@example.org>\""_s;
    f.message.setChecked(u"PGPSelf"_s, true);
    ModalAnswer multiple([&](QDialog& shown) {
        control<QLineEdit>(shown, "Text1")->setText(u"bob alice"_s);
        press(shown, "Command1");
    });

    f.dialogs.showMultipleKeys();

    QVERIFY(multiple.answered());
    // With PGPSelf checked, the user's own key is added after the typed names, keeping the quotes
    // it is stored with.
    const QString expected = u"bob alice \"Jane Doe <jane@example.org>\""_s;
    QCOMPARE(f.state.SelectedKeyIds, expected);
    QCOMPARE(f.message.toText(), u"m1@remail.example"_s);
}

void TestGuiEngineDialogs::os2PauseIsOneWindowHiddenBetweenRuns() {
    EngineDialogsFixture f;
    QList<QDialog*> shownWindows;
    const auto resume = [&](QDialog& shown) {
        shownWindows.append(&shown);
        press(shown, "Command1");
    };
    ModalAnswer pauses({resume, resume});

    f.dialogs.showOs2Pause();
    f.dialogs.showOs2Pause();

    QVERIFY(pauses.answered());
    QCOMPARE(shownWindows.size(), 2);
    // The same pointer twice means that the second run showed the first window again and did not
    // make another.
    QCOMPARE(shownWindows.at(0), shownWindows.at(1));
    // Searching the main window's children also proves that the one window is kept there, hidden,
    // after both runs.
    const QList<PauseDialog*> kept = f.window.findChildren<PauseDialog*>();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(static_cast<QDialog*>(kept.first()), shownWindows.first());
    QVERIFY(!kept.first()->isVisible());
}

void TestGuiEngineDialogs::chainBuilderUsesTheDialogs() {
    EngineDialogsFixture f;
    f.writeMessage(u"chain"_s, u"RemailersLatent"_s);
    ScriptedEncryptor encryptor(f.message);
    ChainBuilder builder(f.state, f.message, f.dialogs, f.prompts, encryptor);
    // The checked latent time makes the build ask for the advanced options first; the chain editor
    // comes second.
    ModalAnswer answers({[](QDialog& advanced) {
                             control<QLineEdit>(advanced, "Text1")->setText(u"+2:00"_s);
                             press(advanced, "Command5");
                         },
                         [](QDialog& chain) {
                             // The order of the clicks is the order of the hops: entry 0 becomes
                             // the address the mail goes to, entry 1 the one named in its first
                             // request.
                             clickEntry(chain, "List1", 0);
                             clickEntry(chain, "List1", 1);
                             press(chain, "Command1");
                         }});

    builder.BuildRemailerChain();

    QVERIFY(answers.answered());
    QCOMPARE(f.state.ChainCount, 2);
    QCOMPARE(f.message.toText(), u"m1@remail.example"_s);
    const QString body = f.message.bodyText();
    // The latent time has to stand on the line directly below the request it belongs to, so both
    // lines are compared as one piece.
    QVERIFY(body.contains(u"Request-Remailing-To: m2@remail.example"_s + CRLF +
                          u"Latent-Time: +2:00"_s + CRLF));
    QVERIFY(body.contains(u"Request-Remailing-To: r@dest.example"_s));
    QVERIFY(body.endsWith(u"Hello."_s + CRLF));
}

void TestGuiEngineDialogs::cancelledAdvancedOptionsStopTheBuild() {
    EngineDialogsFixture f;
    // A single remailer is selected, so no chain editor opens and the advanced options are the
    // only window to answer.
    f.writeMessage(remailer(1), u"RemailersCut"_s);
    ScriptedEncryptor encryptor(f.message);
    ChainBuilder builder(f.state, f.message, f.dialogs, f.prompts, encryptor);
    ModalAnswer cancel([](QDialog& advanced) { press(advanced, "Command4"); });

    f.state.LatentTime = u"+1:00"_s;

    // The build reports the cancel by returning false, and the checks below show that the latent
    // time, the To field and the body are untouched.
    QVERIFY(!builder.BuildRemailerChain());

    QVERIFY(cancel.answered());
    QCOMPARE(f.state.LatentTime, u"+1:00"_s);
    QCOMPARE(f.message.toText(), u"r@dest.example"_s);
    QCOMPARE(f.message.bodyText(), u"Hello."_s + CRLF);
}

// After a Cancel the box shows the latent time as it was, and OK without editing means OK.
void TestGuiEngineDialogs::okAfterACancelGoesOn() {
    EngineDialogsFixture f;
    f.writeMessage(remailer(1), u"RemailersLatent"_s);
    f.state.LatentTime = u"+0:30"_s;
    ScriptedEncryptor encryptor(f.message);
    ChainBuilder builder(f.state, f.message, f.dialogs, f.prompts, encryptor);
    QString shownAfterCancel;
    // One answer for each build: the first cancels, the second notes the text in the box and
    // presses OK without editing it.
    ModalAnswer answers({[](QDialog& advanced) { press(advanced, "Command4"); },
                         [&](QDialog& advanced) {
                             shownAfterCancel = control<QLineEdit>(advanced, "Text1")->text();
                             press(advanced, "Command5");
                         }});

    // Both builds use the same builder and state, so anything the cancel left behind would show up
    // in the second one.
    QVERIFY(!builder.BuildRemailerChain());
    QVERIFY(builder.BuildRemailerChain());

    QVERIFY(answers.answered());
    QCOMPARE(shownAfterCancel, u"+0:30"_s);
    // The whole body is compared, which also proves that the cancelled build added no header block
    // of its own.
    QCOMPARE(f.message.bodyText(), u"::"_s + CRLF + u"Request-Remailing-To: r@dest.example"_s +
                                       CRLF + u"Latent-Time: +0:30"_s + CRLF + CRLF + u"Hello."_s +
                                       CRLF);
}

QTEST_MAIN(TestGuiEngineDialogs)
#include "test_gui_engine_dialogs.moc"
