#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace nimbrel {

// Every message box, input box and file dialog of the program goes through this interface, so
// the program's texts can be checked without a screen and the GUI can show the real thing.

enum class PromptIcon { None, Information, Exclamation, Stop, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, AbortRetryIgnore };
enum class PromptAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

struct FileDialogRequest {
    QString title;
    // Filter in the "Description (*.ext)|*.ext|..." notation: pairs of description and pattern.
    QString filter;
    int filterIndex = 1;  // 1-based, as the common dialog counts
    QString fileName;     // proposed name
    bool hideReadOnly = false;
    bool confirmOverwrite = false;
    // Save dialogs: added (without the dot) to a name typed without an extension, before the
    // overwrite question, so the file shows under the filter again.
    QString defaultSuffix;
};

class Prompts {
  public:
    virtual ~Prompts() = default;

    virtual PromptAnswer messageBox(const QString& text, const QString& title, PromptIcon icon,
                                    PromptButtons buttons) = 0;
    // std::nullopt when the user cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText, bool masked) = 0;
    // A question whose buttons say what each does: the index in buttons of the one pressed.
    // Enter presses defaultButton, Escape (or closing the box) escapeButton.
    virtual int choiceBox(const QString& text, const QString& title, PromptIcon icon,
                          const QStringList& buttons, int defaultButton, int escapeButton) = 0;
    virtual std::optional<QString> openFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogRequest& request) = 0;
};

// The program's own title, used on every box that does not name another.
inline QString programTitle() {
    return QStringLiteral("Nimbrel");
}

}  // namespace nimbrel
