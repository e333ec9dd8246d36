// The main window's commands that call the other parts of the program: the chain builder, the
// PGP driver, the SMTP client, the settings and the options dialogs. Each looks for its part
// when it runs, so a part attached later is used from then on.

#include "core/commands/MenuSettings.h"
#include "core/mail/MailHandOver.h"
#include "core/mail/SmtpClient.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/web/WebPages.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/BrowserOptionsDialog.h"
#include "gui/dialogs/HeaderSignatureDialog.h"
#include "gui/dialogs/MailOptionsDialog.h"
#include "gui/dialogs/NewsGatewayDialog.h"
#include "gui/dialogs/PgpOptionsDialog.h"
#include "gui/dialogs/RemailerInfoDialog.h"
#include "gui/dialogs/TransferOptionsDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/nym/NymWizard.h"

namespace nimbrel {

void MainWindow::attachParts(const MainWindowParts& parts) {
    m_parts = parts;
    m_chainBuilder.reset();
    if (m_parts.encryptor != nullptr) {
        m_chainBuilder = std::make_unique<ChainBuilder>(m_state, *this, m_dialogs, m_prompts,
                                                        *m_parts.encryptor);
    }
    if (m_parts.pgp != nullptr) {
        connect(m_parts.pgp, &PgpDriver::busyChanged, this, &MainWindow::setPgpBusy,
                Qt::UniqueConnection);
    }
    if (m_parts.smtp != nullptr) {
        connect(m_parts.smtp, &SmtpClient::busyChanged, this, &MainWindow::setSmtpBusy,
                Qt::UniqueConnection);
    }
}

bool MainWindow::buildRemailerChain() {
    return m_chainBuilder && m_chainBuilder->BuildRemailerChain();
}

void MainWindow::sendMail() {
    if (m_parts.smtp != nullptr) {
        m_parts.smtp->SendMail();
    }
}

void MainWindow::registerEngineCommands() {
    const auto pgpCommand = [this](const char* item, void (PgpDriver::*run)()) {
        setCommand(item, [this, run] {
            if (m_parts.pgp != nullptr) {
                (m_parts.pgp->*run)();
            }
        });
    };
    pgpCommand("PGPEncrypt", &PgpDriver::encryptCommand);
    pgpCommand("PGPEnSign", &PgpDriver::encryptAndSignCommand);
    pgpCommand("PGPSign", &PgpDriver::clearSignCommand);
    pgpCommand("PGPDecrypt", &PgpDriver::decryptCommand);
    pgpCommand("PGPAdd", &PgpDriver::RefreshKeyList);
    pgpCommand("PGPAddKey", &PgpDriver::addKeyFromMessage);
    pgpCommand("PGPDeleteKey", &PgpDriver::deleteKey);
    pgpCommand("PGPInsertKey", &PgpDriver::insertKey);

    setCommand("TransferEncrypt", [this] {
        if (m_parts.encryptor != nullptr) {
            m_commands.EncryptNymMessage(*m_parts.encryptor);
        }
    });
    setCommand("ReamilerAppend", [this] {
        buildRemailerChain();
        m_commands.ChooseNewsRoute(NewsNone);
    });
    setCommand("TransferAS", [this] {
        // A stopped or half-encrypted build must not go out: it would reach the recipient or
        // the first hop without the protection the user asked for.
        if (buildRemailerChain()) {
            sendMail();
        }
    });
    const auto transferToMailer = [this] {
        if (m_parts.mailHandOver != nullptr) {
            m_parts.mailHandOver->TransferToMailer();
        }
    };
    setCommand("TransferEu", transferToMailer);
    // As with sending: only a complete build is handed to the mail program.
    setCommand("TransferAT", [this, transferToMailer] {
        if (buildRemailerChain()) {
            transferToMailer();
        }
    });
    setCommand("TransferSend", [this] { sendMail(); });
    setCommand("FileSave", [this] {
        if (m_parts.menuSettings != nullptr) {
            m_parts.menuSettings->SaveMenuSettings();
        }
    });
    setCommand("FileExit", [this] {
        // The connection and the log are closed before the window, whose closing ends the
        // program.
        if (m_parts.smtp != nullptr) {
            m_parts.smtp->shutDown();
        }
        close();
    });
}

void MainWindow::registerDialogCommands() {
    setCommand("WebOptions", [this] {
        if (m_parts.settings != nullptr) {
            BrowserOptionsDialog dialog(m_state, *m_parts.settings, m_help, this);
            dialog.exec();
        }
    });
    // The design item is element 1 of the Web1 array; the others signal their number.
    setCommand("Web1", [this] { emit webItemTriggered(1); });
    connect(this, &MainWindow::webItemTriggered, this, [this](int index) {
        if (m_parts.web != nullptr) {
            m_parts.web->openWebItem(index);
        }
    });
    setCommand("HelpAbout", [this] {
        AboutDialog dialog(m_parts.pgpCommandLine, this);
        dialog.exec();
    });
    setCommand("TransferNym", [this] {
        if (m_parts.nymWizard != nullptr) {
            m_parts.nymWizard->Start();
        }
    });
    setCommand("USENETGate", [this] {
        m_commands.ChooseNewsRoute(NewsGateway);
        NewsGatewayDialog dialog(m_state, *this, this);
        dialog.exec();
    });
    setCommand("RemailersUpdate", [this] {
        RemailerInfoDialog dialog(m_state.ProgramDirectory, m_prompts,
                                  RemailerInfoDialog::defaultService(), this);
        dialog.exec();
    });
    setCommand("EditOptions", [this] {
        HeaderSignatureDialog dialog(m_state, m_prompts, this);
        dialog.exec();
    });
    setCommand("FileOptions", [this] {
        if (m_parts.settings != nullptr) {
            MailOptionsDialog dialog(m_state, *m_parts.settings, m_prompts, this);
            dialog.exec();
        }
    });
    setCommand("PGPOptions", [this] {
        if (m_parts.settings != nullptr) {
            PgpOptionsDialog dialog(m_state, *m_parts.settings, *this, this);
            dialog.exec();
        }
    });
    // The dialog reads the mail programs of EMAIL.TXT as it opens.
    setCommand("TransferOptions", [this] {
        if (m_parts.settings != nullptr && m_parts.windows != nullptr) {
            TransferOptionsDialog dialog(m_state, *m_parts.settings, m_prompts, *this,
                                         *m_parts.windows, m_help, this);
            dialog.exec();
        }
    });
}

}  // namespace nimbrel
