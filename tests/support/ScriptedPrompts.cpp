/*
 * Stands in for the user: each request is first appended to records and then answered from the
 * queue for its kind, or with a fallback when that queue is empty. Nothing here blocks, so a test
 * fills the queues beforehand and inspects the records afterwards. Message boxes also run a hook
 * between those two steps.
 */
#include "tests/support/ScriptedPrompts.h"

namespace nimbrel {

namespace {

PromptAnswer firstButton(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::YesNo:
            return PromptAnswer::Yes;
        case PromptButtons::AbortRetryIgnore:
            return PromptAnswer::Abort;
        case PromptButtons::Ok:
        case PromptButtons::OkCancel:
            break;
    }
    // OkCancel shares this answer with Ok, since its first button is Ok too.
    return PromptAnswer::Ok;
}

}  // namespace

PromptAnswer ScriptedPrompts::messageBox(const QString& text, const QString& title, PromptIcon icon,
                                         PromptButtons buttons) {
    // Recording comes before the hook so that the hook can find the open box in records. The queue
    // is read only after the hook, which may therefore still supply the answer: if it queues No, a
    // YesNo box returns No rather than the fallback Yes.
    records.append({Kind::Message, text, title, icon, buttons, false, {}, {}});
    if (whileMessageBoxOpen) {
        whileMessageBoxOpen();
    }
    return messageAnswers.isEmpty() ? firstButton(buttons) : messageAnswers.dequeue();
}

std::optional<QString> ScriptedPrompts::inputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText, bool masked) {
    records.append({Kind::Input,
                    prompt,
                    title,
                    PromptIcon::None,
                    PromptButtons::OkCancel,
                    masked,
                    defaultText,
                    {}});
    // A queued nullopt cancels as well, which lets a test cancel one box and answer the next.
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
}

int ScriptedPrompts::choiceBox(const QString& text, const QString& title, PromptIcon icon,
                               const QStringList& buttons, int defaultButton, int escapeButton) {
    Q_UNUSED(escapeButton);
    // PromptButtons::Ok only fills the field here; the real labels go into choices.
    records.append({Kind::Choice, text, title, icon, PromptButtons::Ok, false, {}, {}, buttons});
    return choiceAnswers.isEmpty() ? defaultButton : choiceAnswers.dequeue();
}

std::optional<QString> ScriptedPrompts::openFileName(const FileDialogRequest& request) {
    records.append({Kind::OpenFile,
                    {},
                    request.title,
                    PromptIcon::None,
                    PromptButtons::OkCancel,
                    false,
                    {},
                    request});
    // Open and save dialogs share this queue, so answers must be queued in the order the dialogs
    // appear.
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

std::optional<QString> ScriptedPrompts::saveFileName(const FileDialogRequest& request) {
    records.append({Kind::SaveFile,
                    {},
                    request.title,
                    PromptIcon::None,
                    PromptButtons::OkCancel,
                    false,
                    {},
                    request});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
}

QStringList ScriptedPrompts::messageTexts() const {
    QStringList texts;
    for (const Record& r : records) {
        if (r.kind == Kind::Message) {
            texts.append(r.text);
        }
    }
    return texts;
}

}  // namespace nimbrel
