/*
 * Runs the edit commands between the focused field, the clipboard and the message body. A null
 * target means that the focused control offers no selection to edit, and cut, copy and paste then
 * report this to the user. The whole-message commands and the two inserts work on the MessageModel
 * directly and need no focus.
 */
#include "core/commands/MessageEditing.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/Clipboard.h"
#include "platform/FailureReport.h"

namespace nimbrel {

QString noSelectionDescription() {
    return QStringLiteral("Invalid property value");
}

MessageEditing::MessageEditing(const AppState& state, MessageModel& message, Clipboard& clipboard,
                               Prompts& prompts)
    : m_state(state), m_message(message), m_clipboard(clipboard), m_prompts(prompts) {}

void MessageEditing::reportNoSelection(const QString& routine, const QString& sentence) {
    reportFailure(m_prompts, noSelectionDescription(), routine, sentence, PromptIcon::None);
}

bool MessageEditing::copySelection(EditTarget* focused, const QString& routine,
                                   const QString& sentence) {
    // Cleared before the target is checked, so a cut or copy without a target leaves the clipboard
    // empty.
    m_clipboard.clear();
    if (focused == nullptr) {
        reportNoSelection(routine, sentence);
        return false;
    }
    m_clipboard.setText(focused->selectedText());
    return true;
}

void MessageEditing::Cut(EditTarget* focused) {
    // The selection is removed only after its text has gone to the clipboard, and a true result
    // also means that focused is not null.
    if (copySelection(focused, QStringLiteral("cut"),
                      QStringLiteral("Can't cut from a combo box."))) {
        focused->replaceSelection(QString());
    }
}

void MessageEditing::Copy(EditTarget* focused) {
    copySelection(focused, QStringLiteral("copy"), QStringLiteral("Can't copy from a combo box."));
}

void MessageEditing::Paste(EditTarget* focused) {
    if (focused == nullptr) {
        reportNoSelection(QStringLiteral("paste"), QStringLiteral("Can't paste to a combo box."));
        return;
    }
    focused->replaceSelection(m_clipboard.text());
}

void MessageEditing::CopyMessage() {
    m_clipboard.clear();
    m_clipboard.setText(m_message.bodyText());
}

// Replaces the whole body, whereas Paste touches just the selection.
void MessageEditing::PasteMessage() {
    m_message.setBodyText(m_clipboard.text());
}

void MessageEditing::InsertHeader() {
    m_message.insertAtCaret(m_state.HeaderText);
}

void MessageEditing::InsertSignature() {
    m_message.insertAtCaret(m_state.SignatureText);
}

}  // namespace nimbrel
