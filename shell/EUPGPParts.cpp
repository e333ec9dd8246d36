// The main window's commands that call the other parts of the program: the chain builder, the
// PGP driver, the settings and the options dialogs.

#include "dialogs/EUPGPOP.h"
#include "engine/ChainBuilder.h"
#include "engine/PgpDriver.h"
#include "net/EUOPT.h"
#include "net/EUTRNOPT.h"
#include "shell/AppState.h"
#include "shell/EUPGP.h"
#include "shell/MenuSettings.h"

// Stores the parts before the two register calls, because both read m_parts. Each part is
// optional: a null pointer here leaves the commands that need it unregistered. The registered
// commands keep raw pointers to the parts, so the parts must stay alive as long as a command can
// run.
void Form1::attachParts(const Form1Parts& parts) {
    m_parts = parts;
    if (m_parts.encryptor != nullptr) {
        m_chainBuilder = std::make_unique<ChainBuilder>(m_state, *this, m_dialogs, m_prompts,
                                                        *m_parts.encryptor);
    }
    if (m_parts.pgp != nullptr) {
        // Qt does not merge repeated connections, so attaching the same driver twice would run
        // setPgpBusy twice for each signal.
        connect(m_parts.pgp, &PgpDriver::busyChanged, this, &Form1::setPgpBusy);
    }
    registerEngineCommands();
    registerDialogCommands();
}

// Does nothing when no encryptor was attached, so the commands below can call it without a check
// of their own.
void Form1::buildRemailerChain() {
    if (m_chainBuilder) {
        m_chainBuilder->BuildRemailerChain();
    }
}

// The lambdas capture the part pointers by value; a later change to m_parts does not reach
// commands that are already registered.
void Form1::registerEngineCommands() {
    if (PgpDriver* pgp = m_parts.pgp) {
        setCommand("PGPEncrypt", [pgp] { pgp->encryptCommand(); });
        setCommand("PGPEnSign", [pgp] { pgp->encryptAndSignCommand(); });
        setCommand("PGPSign", [pgp] { pgp->clearSignCommand(); });
        setCommand("PGPDecrypt", [pgp] { pgp->decryptCommand(); });
        setCommand("PGPAdd", [pgp] { pgp->RefreshKeyList(); });
        setCommand("PGPAddKey", [pgp] { pgp->addKeyFromMessage(); });
        setCommand("PGPDeleteKey", [pgp] { pgp->deleteKey(); });
        setCommand("PGPInsertKey", [pgp] { pgp->insertKey(); });
    }
    if (MessageEncryptor* encryptor = m_parts.encryptor) {
        setCommand("TransferEncrypt",
                   [this, encryptor] { m_commands.EncryptNymMessage(*encryptor); });
    }
    // The news route goes back to NewsNone after the chain step, even when there is no chain
    // builder.
    setCommand("ReamilerAppend", [this] {
        buildRemailerChain();
        m_commands.ChooseNewsRoute(NewsNone);
    });
    setCommand("TransferAS", [this] { buildRemailerChain(); });
    setCommand("TransferAT", [this] { buildRemailerChain(); });
    if (MenuSettings* menuSettings = m_parts.menuSettings) {
        setCommand("FileSave", [menuSettings] { menuSettings->SaveMenuSettings(); });
    }
}

// All dialogs here take the settings store, so without one none of these commands is registered.
void Form1::registerDialogCommands() {
    SettingsStore* settings = m_parts.settings;
    if (settings == nullptr) {
        return;
    }
    // Each run builds a new dialog, and exec() blocks until it closes.
    setCommand("FileOptions", [this, settings] {
        Form7 dialog(m_state, *settings, m_prompts, this);
        dialog.exec();
    });
    setCommand("PGPOptions", [this, settings] {
        Form6 dialog(m_state, *settings, *this, this);
        dialog.exec();
    });
    if (WindowSystem* windows = m_parts.windows) {
        // The dialog reads the mail programs of EMAIL.TXT as it opens.
        setCommand("TransferOptions", [this, settings, windows] {
            Form5 dialog(m_state, *settings, m_prompts, *this, *windows, m_help, this);
            dialog.exec();
        });
    }
}
