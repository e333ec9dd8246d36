// The main window's Transfer menu hands the message to the mail program: "Transfer to e-mail
// app" at once, "Append and transfer" after a complete chain build.

#include "core/mail/HeaderLabels.h"
#include "core/mail/MailHandOver.h"
#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/HelpViewer.h"
#include "tests/support/CompleteBuildCases.h"
#include "tests/support/MainWindowBench.h"
#include "tests/support/ScriptedEncryptor.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedWindowSystem.h"

#include <QAction>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Mailer = u"New Message"_s;
const QString Remailer = MainWindowBench::remailer();

}  // namespace

class TestForm1Transfer : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_bench = std::make_unique<MainWindowBench>([](AppState& state) {
            state.MailerWindowTitle = Mailer;
            state.MailHeader1 = u"To:"_s;
            state.MailHeader2 = u"Subject:"_s;
        });
        ApplyHeaderLabels(m_bench->window, m_bench->state);
        m_bench->parts.windows.addWindow(Mailer);
        trigger("RemailersCP");

        m_bench->window.setToText(u"r@dest.example"_s);
        m_bench->window.setHeaderText(2, u"Hello"_s);
        m_bench->window.setHeaderText(3, u"not shown"_s);
        m_bench->window.setBodyText(u"Hello.\r\n"_s);
    }

    void cleanup() { m_bench.reset(); }

    // The window's shown rows are pasted in order; the hidden ones only pass the clipboard.
    void transferPastesTheShownRows() {
        trigger("TransferEu");
        QCOMPARE(m_bench->parts.windows.actions,
                 (QStringList{u"focus 1"_s, u"raise 1"_s, u"keys ^v [r@dest.example]"_s,
                              u"keys {TAB} [r@dest.example]"_s, u"keys ^v [Hello]"_s,
                              u"keys {TAB} [Hello]"_s, u"keys ^v [Hello.\r\n]"_s}));
        QVERIFY(m_bench->prompts.records.isEmpty());
    }

    void appendAndTransferNeedsACompleteBuild_data() { addCompleteBuildCases("handsOver"); }

    // A build that stopped or left a layer unencrypted does not reach the mail program.
    void appendAndTransferNeedsACompleteBuild() {
        QFETCH(bool, cancelAdvancedOptions);
        QFETCH(bool, refuseEncryption);
        QFETCH(bool, handsOver);
        prepareRemailerBuild(m_bench->window, m_bench->dialogs, m_bench->parts.encryptor, Remailer,
                             cancelAdvancedOptions, refuseEncryption);

        trigger("TransferAT");

        if (!handsOver) {
            QCOMPARE(m_bench->parts.windows.actions, QStringList());
            return;
        }
        // The built message goes over: the first hop in To:, the encrypted layer in the body.
        QCOMPARE(m_bench->parts.windows.actions.value(2), u"keys ^v ["_s + Remailer + u"]"_s);
        QCOMPARE(m_bench->parts.windows.actions.last(),
                 u"keys ^v ["_s + m_bench->window.bodyText() + u"]"_s);
        QVERIFY(m_bench->window.bodyText().contains(u"Encrypted: PGP"_s));
    }

  private:
    void trigger(const char* name) { m_bench->window.menuAction(QLatin1String(name))->trigger(); }

    std::unique_ptr<MainWindowBench> m_bench;
};

QTEST_MAIN(TestForm1Transfer)
#include "test_main_window_transfer.moc"
