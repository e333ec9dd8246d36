#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace nimbrel {

// Prompts for tests: records every request and answers from queues the test fills. When a queue
// is empty, a message box answers with its first button and the other requests are cancelled.
class ScriptedPrompts : public Prompts {
  public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Choice };
    struct Record {
        Kind kind;
        QString text;  // message text or input prompt
        QString title;
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
        bool masked = false;
        QString defaultText;
        FileDialogRequest file;
        QStringList choices{};  // a choice box's buttons
    };

    QList<Record> records;
    QQueue<PromptAnswer> messageAnswers;
    QQueue<std::optional<QString>> inputAnswers;
    QQueue<std::optional<QString>> fileAnswers;
    // Indexes of the buttons to press; when empty, a choice box answers with its default.
    QQueue<int> choiceAnswers;
    // Runs while a message box is open, before it is answered: a real box runs the event loop
    // for as long as the user takes.
    std::function<void()> whileMessageBoxOpen;

    PromptAnswer messageBox(const QString& text, const QString& title, PromptIcon icon,
                            PromptButtons buttons) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText, bool masked) override;
    int choiceBox(const QString& text, const QString& title, PromptIcon icon,
                  const QStringList& buttons, int defaultButton, int escapeButton) override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;

    // Texts of the message boxes shown so far, in order.
    QStringList messageTexts() const;
};

}  // namespace nimbrel
