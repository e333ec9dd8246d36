// The main window's commands that call the other parts of the program: the chain builder, the
// PGP driver, the SMTP client, the settings and the options dialogs.

#include "core/commands/MenuSettings.h"
#include "core/mail/MailHandOver.h"
#include "core/mail/SmtpClient.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/ChainBuilder.h"
#include "core/remailers/ChainPreview.h"
#include "core/remailers/UnwrappedMessage.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/web/WebPages.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/BrowserOptionsDialog.h"
#include "gui/dialogs/ChainPreviewDialog.h"
#include "gui/dialogs/HeaderSignatureDialog.h"
#include "gui/dialogs/MailOptionsDialog.h"
#include "gui/dialogs/NewsGatewayDialog.h"
#include "gui/dialogs/PgpOptionsDialog.h"
#include "gui/dialogs/RemailerInfoDialog.h"
#include "gui/dialogs/StatisticsUpdateDialog.h"
#include "gui/dialogs/TransferOptionsDialog.h"
#include "gui/mainwindow/MainWindow.h"

namespace nimbrel {

void MainWindow::attachParts(const MainWindowParts& parts) {
    Q_ASSERT_X(!m_parts, "MainWindow::attachParts", "the parts are attached once");
    m_parts.emplace(parts);
    m_chainBuilder =
        std::make_unique<ChainBuilder>(m_state, *this, m_dialogs, m_prompts, parts.encryptor);
    connect(&parts.pgp, &PgpDriver::busyChanged, this, &MainWindow::setPgpBusy);
    connect(&parts.smtp, &SmtpClient::busyChanged, this, &MainWindow::setSmtpBusy);
}

const MainWindowParts& MainWindow::parts() const {
    Q_ASSERT_X(m_parts, "MainWindow", "a command ran before attachParts");
    return *m_parts;
}

bool MainWindow::buildRemailerChain() {
    // Made by attachParts, over the attached encryptor.
    return m_chainBuilder->BuildRemailerChain();
}

void MainWindow::sendMail() {
    if (!readyToHandOn() || !routeConfirmed(QStringLiteral("Send"))) {
        return;
    }
    // A Type II build goes as all its packets, each in a mail of its own.
    if (m_chainBuilder->mixmaster().showsLastBuild()) {
        m_chainBuilder->mixmaster().sendAll(parts().smtp);
    } else {
        parts().smtp.SendMail();
    }
}

void MainWindow::transferToMailer() {
    if (readyToHandOn() && routeConfirmed(QStringLiteral("Transfer"))) {
        parts().mailHandOver.TransferToMailer();
    }
}

// A remailer chosen but not written into the message: handing it on would reach the recipient
// straight from the user's own address, so the user chooses. Wrapping goes on only when the
// build completed.
bool MainWindow::readyToHandOn() {
    if (!IsUnwrappedForChosenRoute(*this)) {
        return true;
    }
    switch (AskAboutUnwrappedMessage(m_prompts, toText(), m_state.EmailAddress)) {
        case UnwrappedAnswer::Wrap:
            return buildRemailerChain();
        case UnwrappedAnswer::AsItIs:
            return true;
        case UnwrappedAnswer::Cancel:
            break;
    }
    return false;
}

// With "Preview before sending" checked, a message still addressed to the first hop of the
// last build goes out only after the user has seen its route and chosen to go on.
bool MainWindow::routeConfirmed(const QString& goOnCaption) {
    const BuiltRoute& route = m_chainBuilder->lastRoute();
    if (!isChecked(QStringLiteral("RemailersPreviewFirst")) || route.isEmpty() ||
        toText() != route.firstHop) {
        return true;
    }
    ChainPreviewDialog dialog(previewOf(route), goOnCaption, this);
    if (dialog.exec() == QDialog::Accepted) {
        return true;
    }
    // Not sending what the build made leaves the message as the user had prepared it, not
    // encrypted to the first hop.
    m_chainBuilder->undoLastBuild();
    return false;
}

ChainPreview MainWindow::previewOf(const BuiltRoute& route) const {
    ChainPreview preview = PreviewRoute(route, toText(), bodyText());
    AddClearHeaders(preview, m_state, *this);
    return preview;
}

// The route is read from the message as it is now, with the layers the last build encrypted:
// what the preview shows is what would go out.
void MainWindow::previewChain() {
    // A Type II build: each hop sees a packet of one size and the next hop, nothing else.
    if (m_chainBuilder->mixmaster().showsLastBuild()) {
        m_prompts.messageBox(m_chainBuilder->mixmaster().previewLines().join(u'\n'), programTitle(),
                             PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    const BuiltRoute& route = m_chainBuilder->lastRoute();
    if (route.isEmpty()) {
        m_prompts.messageBox(
            QStringLiteral("The message has not been wrapped for a remailer or a chain yet.  "
                           "Choose \"Append info to message\" in the E-mail menu first; the "
                           "preview then shows what each hop receives before you send it."),
            programTitle(), PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    ChainPreviewDialog dialog(previewOf(route), QString(), this);
    dialog.exec();
}

void MainWindow::registerEngineCommands() {
    // The status line speaks of the action now running: what an earlier send or PGP run left
    // there would read as this one's outcome. A send still in progress keeps its progress line.
    const auto actionCommand = [this](const char* item, const std::function<void()>& run) {
        setCommand(item, [this, run] {
            if (!parts().smtp.isBusy()) {
                setStatusText(QString());
            }
            run();
        });
    };
    const auto pgpCommand = [this, actionCommand](const char* item, void (PgpDriver::*run)()) {
        actionCommand(item, [this, run] { (parts().pgp.*run)(); });
    };
    pgpCommand("PGPEncrypt", &PgpDriver::encryptCommand);
    pgpCommand("PGPEnSign", &PgpDriver::encryptAndSignCommand);
    pgpCommand("PGPSign", &PgpDriver::clearSignCommand);
    pgpCommand("PGPDecrypt", &PgpDriver::decryptCommand);
    pgpCommand("PGPAdd", &PgpDriver::RefreshKeyList);
    pgpCommand("PGPAddKey", &PgpDriver::addKeyFromMessage);
    pgpCommand("PGPDeleteKey", &PgpDriver::deleteKey);
    pgpCommand("PGPInsertKey", &PgpDriver::insertKey);

    actionCommand("TransferEncrypt", [this] { m_commands.EncryptNymMessage(parts().encryptor); });
    actionCommand("ReamilerAppend", [this] {
        buildRemailerChain();
        m_commands.ChooseNewsRoute(NewsNone);
    });
    actionCommand("TransferAS", [this] {
        // A stopped or half-encrypted build must not go out: it would reach the recipient or
        // the first hop without the protection the user asked for.
        if (buildRemailerChain()) {
            sendMail();
        }
    });
    actionCommand("TransferEu", [this] { transferToMailer(); });
    // As with sending: only a complete build is handed to the mail program.
    actionCommand("TransferAT", [this] {
        if (buildRemailerChain()) {
            transferToMailer();
        }
    });
    actionCommand("TransferSend", [this] { sendMail(); });
    setCommand("FileSave", [this] { parts().menuSettings.SaveMenuSettings(); });
    setCommand("FileExit", [this] {
        // The connection and the log are closed before the window, whose closing ends the
        // program.
        parts().smtp.shutDown();
        close();
    });
}

void MainWindow::registerDialogCommands() {
    setCommand("WebOptions", [this] {
        BrowserOptionsDialog dialog(m_state, parts().settings, m_help, this);
        dialog.exec();
    });
    // The design item is element 1 of the Web1 array; the others signal their number.
    setCommand("Web1", [this] { emit webItemTriggered(1); });
    connect(this, &MainWindow::webItemTriggered, this,
            [this](int index) { parts().web.openWebItem(index); });
    setCommand("HelpAbout", [this] {
        AboutDialog dialog(&parts().pgpCommandLine, this);
        dialog.exec();
    });
    setCommand("TransferNym", [this] { parts().nymWizard.Start(); });
    setCommand("USENETGate", [this] {
        m_commands.ChooseNewsRoute(NewsGateway);
        NewsGatewayDialog dialog(m_state, *this, this);
        dialog.exec();
    });
    setCommand("RemailersUpdate", [this] {
        FingerService service = ConfiguredFingerService(parts().settings);
        service.proxyHost = m_state.ProxyHost;
        service.proxyPort = m_state.ProxyPort;
        RemailerInfoDialog dialog(m_state.ProgramDirectory, m_prompts, service, this);
        dialog.exec();
    });
    // The selector shows the new list as soon as the dialog has installed it.
    setCommand("RemailersStats", [this] {
        const MainWindowParts& attached = parts();
        StatisticsUpdateDialog dialog(m_state, *this, attached.settings, m_prompts,
                                      attached.remailerKeys, this);
        dialog.exec();
    });
    setCommand("RemailersPreview", [this] { previewChain(); });
    setCommand("RemailersPreviewFirst", [this] {
        const QString item = QStringLiteral("RemailersPreviewFirst");
        setChecked(item, !isChecked(item));
        parts().settings.WriteFlag(SettingsSection::RemailerInfo, QStringLiteral("PreviewChain"),
                                   isChecked(item));
    });
    setCommand("EditOptions", [this] {
        HeaderSignatureDialog dialog(m_state, m_prompts, this);
        dialog.exec();
    });
    setCommand("FileOptions", [this] {
        MailOptionsDialog dialog(m_state, parts().settings, m_prompts, this);
        dialog.exec();
    });
    setCommand("PGPOptions", [this] {
        PgpOptionsDialog dialog(m_state, parts().settings, *this, this);
        dialog.exec();
    });
    // The dialog reads the mail programs of EMAIL.TXT as it opens.
    setCommand("TransferOptions", [this] {
        const MainWindowParts& attached = parts();
        TransferOptionsDialog dialog(m_state, attached.settings, m_prompts, *this, attached.windows,
                                     m_help, this);
        dialog.exec();
    });
}

}  // namespace nimbrel
