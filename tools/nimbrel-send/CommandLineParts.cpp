#include "tools/nimbrel-send/CommandLineParts.h"

#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"

namespace nimbrel {

void CommandLinePrompts::fail(const QString& text) {
    m_failed = true;
    m_errors << text << Qt::endl;
}

PromptAnswer CommandLinePrompts::messageBox(const QString& text, const QString& title,
                                            PromptIcon icon, PromptButtons buttons) {
    if (icon == PromptIcon::Exclamation || icon == PromptIcon::Stop) {
        fail(title + QStringLiteral(": ") + text);
    } else {
        m_errors << text << Qt::endl;
    }
    // The answer depends on the buttons alone; the icon decides just whether the run counts as
    // failed.
    switch (buttons) {
        case PromptButtons::Ok:
            return PromptAnswer::Ok;
        case PromptButtons::OkCancel:
            return PromptAnswer::Cancel;
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        case PromptButtons::AbortRetryIgnore:
            return PromptAnswer::Abort;
    }
    return PromptAnswer::Cancel;
}

// Nobody is there to choose: the question ends what it would let go on.
int CommandLinePrompts::choiceBox(const QString& text, const QString& title, PromptIcon,
                                  const QStringList& buttons, int, int escapeButton) {
    fail(title + QStringLiteral(": ") + text + QStringLiteral("  (") +
         buttons.join(QStringLiteral(" / ")) + QStringLiteral(")"));
    return escapeButton;
}

std::optional<QString> CommandLinePrompts::inputBox(const QString& prompt, const QString& title,
                                                    const QString&, bool masked) {
    if (title == MailServerLoginTitle) {
        if (m_smtpPassword) {
            return m_smtpPassword;
        }
        fail(title + QStringLiteral(": ") + prompt +
             QStringLiteral("  (--smtp-password-file gives it.)"));
        return std::nullopt;
    }
    if (masked && m_password) {
        return m_password;
    }
    fail(title + QStringLiteral(": ") + prompt + QStringLiteral("  (--password-file gives it.)"));
    return std::nullopt;
}

// No file is picked, and unlike inputBox this does not mark the run as failed.
std::optional<QString> CommandLinePrompts::openFileName(const FileDialogRequest&) {
    return std::nullopt;
}

std::optional<QString> CommandLinePrompts::saveFileName(const FileDialogRequest&) {
    return std::nullopt;
}

void CommandLineDialogs::showChainEditor() {
    // The list and its count are stored together so that they agree.
    m_state.Chain = m_chain;
    m_state.ChainCount = int(m_chain.size());
}

void CommandLineDialogs::showKeyChooser() {
    m_state.SelectedKeyIds = QStringLiteral("null");
    m_prompts.fail(
        QStringLiteral("No key in PUBKEYS.OUT matches; on the command line a key "
                       "cannot be chosen by hand."));
}

void CommandLineDialogs::showMultipleKeys() {
    showKeyChooser();
}

void CommandLineDialogs::notConfigured() {
    m_prompts.fail(
        QStringLiteral("Nimbrel needs to be configured.  Start nimbrel once to set "
                       "up PGP and mail."));
}

void CommandLineDialogs::showPgpOptions(bool) {
    notConfigured();
}

// Only the hand-over to a mail program needs the mail program's window title.
void CommandLineDialogs::showTransferOptions(bool) {}

void CommandLineDialogs::showOptions(bool) {
    notConfigured();
}

}  // namespace nimbrel
