// The main window's Transfer menu hands the message to the mail program: "Transfer to e-mail
// app" at once, "Append and transfer" after a complete chain build.

#include "engine/HeaderLabels.h"
#include "engine/MailHandOver.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "platform/ScriptedPrompts.h"
#include "shell/AppState.h"
#include "shell/EUPGP.h"
#include "tests/shell/CompleteBuildCases.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedWindowSystem.h"

#include <QAction>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Mailer = u"New Message"_s;
// The same address stands in the remailer list and in the capability line that init sets up, so
// both describe one remailer.
const QString Remailer = u"remailer@example.org"_s;

}  // namespace

class TestForm1Transfer : public QObject {
    Q_OBJECT

  private slots:
    // The order follows the references: the state and the services come before the window, and the
    // window before the encryptor and the hand-over that are given it. The window gets those last
    // parts through attachParts, once they exist.
    void init() {
        m_state = std::make_unique<AppState>();
        m_state->List1 = {Remailer + u"             1:00  99.9%"_s};
        m_state->RemailerCaps = {
            u"$remailer{\"remailer\"} = \"<remailer@example.org> cpunk pgp\";"_s};
        // Set by hand next to the list and equal to its length: one entry, count 1.
        m_state->RemailerCapsCount = 1;
        m_state->MailerWindowTitle = Mailer;
        m_state->MailHeader1 = u"To:"_s;
        m_state->MailHeader2 = u"Subject:"_s;
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_clipboard = std::make_unique<MemoryClipboard>();
        m_help = std::make_unique<RecordingHelpViewer>();
        m_dialogs = std::make_unique<ScriptedEngineDialogs>(*m_state);
        m_window = std::make_unique<Form1>(
            Form1Services{*m_state, *m_prompts, *m_clipboard, *m_help, *m_dialogs});
        // Comes after the mail headers are set in the state and the window is made, since it takes
        // both.
        ApplyHeaderLabels(*m_window, *m_state);
        m_encryptor = std::make_unique<ScriptedEncryptor>(*m_window);
        m_windows = std::make_unique<ScriptedWindowSystem>();
        // With the clipboard at hand, each recorded key action can show in brackets what a paste
        // would have inserted at that moment.
        m_windows->clipboard = m_clipboard.get();
        // The title equals MailerWindowTitle, which is how the hand-over finds this window; it is
        // the "1" in the recorded actions.
        m_windows->addWindow(Mailer);
        m_handOver = std::make_unique<MailHandOver>(
            MailHandOver::Services{*m_state, *m_window, *m_clipboard, *m_windows, *m_prompts});
        Form1Parts parts;
        parts.encryptor = m_encryptor.get();
        parts.windows = m_windows.get();
        parts.mailHandOver = m_handOver.get();
        m_window->attachParts(parts);
        trigger("RemailersCP");

        m_window->setToText(u"r@dest.example"_s);
        m_window->setHeaderText(2, u"Hello"_s);
        // A row that is not shown. Its text must not turn up in any recorded key action.
        m_window->setHeaderText(3, u"not shown"_s);
        m_window->setBodyText(u"Hello.\r\n"_s);
    }

    // The window goes while the state and the services it refers to still exist; init replaces
    // those only afterwards.
    void cleanup() {
        m_window.reset();
        m_handOver.reset();
    }

    // The window's shown rows are pasted in order; the hidden ones only pass the clipboard.
    void transferPastesTheShownRows() {
        trigger("TransferEu");
        // After focus and raise, each shown row is pasted with ^v, and a TAB leads on to the next
        // field. A TAB leaves the clipboard alone, so its brackets repeat the text pasted before
        // it. No TAB follows the body.
        QCOMPARE(m_windows->actions,
                 (QStringList{u"focus 1"_s, u"raise 1"_s, u"keys ^v [r@dest.example]"_s,
                              u"keys {TAB} [r@dest.example]"_s, u"keys ^v [Hello]"_s,
                              u"keys {TAB} [Hello]"_s, u"keys ^v [Hello.\r\n]"_s}));
        // No record means that the hand-over neither asked nor reported anything.
        QVERIFY(m_prompts->records.isEmpty());
    }

    // The rows come from a shared helper. The name passed here becomes the column of the expected
    // result, so it must match the QFETCH below.
    void appendAndTransferNeedsACompleteBuild_data() { addCompleteBuildCases("handsOver"); }

    // A build that stopped or left a layer unencrypted does not reach the mail program.
    void appendAndTransferNeedsACompleteBuild() {
        QFETCH(bool, cancelAdvancedOptions);
        QFETCH(bool, refuseEncryption);
        QFETCH(bool, handsOver);
        // Selects the remailer and scripts the dialogs and the encryptor, so that the build either
        // completes or fails in the way this row asks for.
        prepareRemailerBuild(*m_window, *m_dialogs, *m_encryptor, Remailer, cancelAdvancedOptions,
                             refuseEncryption);

        trigger("TransferAT");

        if (!handsOver) {
            // An incomplete build must not even bring the mail window to the front.
            QCOMPARE(m_windows->actions, QStringList());
            return;
        }
        // The built message goes over: the first hop in To:, the encrypted layer in the body.
        QCOMPARE(m_windows->actions.value(2), u"keys ^v ["_s + Remailer + u"]"_s);
        QCOMPARE(m_windows->actions.last(), u"keys ^v ["_s + m_window->bodyText() + u"]"_s);
        QVERIFY(m_window->bodyText().contains(u"Encrypted: PGP"_s));
    }

  private:
    // The name must belong to an existing action, as the result is used unchecked. The tests look
    // at the records right after this call, without waiting.
    void trigger(const char* name) { m_window->menuAction(QLatin1String(name))->trigger(); }

    // Declared in the order of creation, so destruction runs backwards and the state, which others
    // refer to, goes last.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<MemoryClipboard> m_clipboard;
    std::unique_ptr<RecordingHelpViewer> m_help;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    std::unique_ptr<Form1> m_window;
    std::unique_ptr<ScriptedEncryptor> m_encryptor;
    std::unique_ptr<ScriptedWindowSystem> m_windows;
    std::unique_ptr<MailHandOver> m_handOver;
};

QTEST_MAIN(TestForm1Transfer)
#include "test_form1_transfer.moc"
