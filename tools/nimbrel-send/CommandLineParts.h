#pragma once

#include "core/commands/Startup.h"
#include "core/commands/StartupDialogs.h"
#include "core/state/EngineDialogs.h"
#include "platform/Prompts.h"

#include <QStringList>
#include <QTextStream>

namespace nimbrel {

struct AppState;

// The program's boxes as lines on standard error. A box with the exclamation or stop icon is a
// failure; questions get the answer that ends what is under way, since nobody is there to
// choose. The mail server login's password box is answered from the SMTP password file, the
// other masked input box (the X-Anon password) from the password file.
class CommandLinePrompts : public Prompts {
  public:
    explicit CommandLinePrompts(QTextStream& errors) : m_errors(errors) {}

    void setPassword(const QString& password) { m_password = password; }
    void setSmtpPassword(const QString& password) { m_smtpPassword = password; }
    bool failed() const { return m_failed; }
    void fail(const QString& text);

    PromptAnswer messageBox(const QString& text, const QString& title, PromptIcon icon,
                            PromptButtons buttons) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText, bool masked) override;
    int choiceBox(const QString& text, const QString& title, PromptIcon icon,
                  const QStringList& buttons, int defaultButton, int escapeButton) override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;

  private:
    QTextStream& m_errors;
    std::optional<QString> m_password;
    std::optional<QString> m_smtpPassword;
    bool m_failed = false;
};

// The dialogs of a build, answered from the command line: the chain is the one given, the
// advanced options are the ones the settings and options set. A key that has to be chosen by
// hand cannot be, which fails the run; start-up cannot ask for a missing configuration either.
class CommandLineDialogs : public EngineDialogs, public StartupDialogs {
  public:
    CommandLineDialogs(AppState& state, CommandLinePrompts& prompts)
        : m_state(state), m_prompts(prompts) {}

    void setChain(const QStringList& entries) { m_chain = entries; }

    bool showAdvancedOptions() override { return true; }
    void showChainEditor() override;
    void showKeyChooser() override;
    void showMultipleKeys() override;
    void showOs2Pause() override {}
    // nimbrel-send only wraps and sends; it never decrypts, so it has no eyes-only text to show.
    void showEyesOnly(const QString&) override {}

    void showSplash() override {}
    void hideSplash() override {}
    void closeSplash() override {}
    void showPgpOptions(bool cancelEnabled) override;
    void showTransferOptions(bool cancelEnabled) override;
    void showOptions(bool cancelEnabled) override;
    // The command line opens no window that could be left open.
    void closeForcedWindows() override {}

  private:
    void notConfigured();

    AppState& m_state;
    CommandLinePrompts& m_prompts;
    QStringList m_chain;
};

// Nothing to place: the command line has no window.
class NoWindow : public StartupWindow {
  public:
    int widthTwips() const override { return 0; }
    int heightTwips() const override { return 0; }
    void setTopLeftTwips(int, int) override {}
    void setWidthTwips(int) override {}
    void setHeightTwips(int) override {}
};

}  // namespace nimbrel
