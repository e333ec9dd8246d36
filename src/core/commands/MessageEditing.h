#pragma once

#include <QString>

namespace nimbrel {

class Clipboard;
class MessageModel;
class Prompts;
struct AppState;

// The selection of the control that has the focus, as the clipboard commands see it.
class EditTarget {
  public:
    virtual ~EditTarget() = default;
    virtual QString selectedText() const = 0;
    // Replaces the selection (or inserts at the caret when nothing is selected).
    virtual void replaceSelection(const QString& text) = 0;
};

// The Edit menu's clipboard commands and insertions. A focused control without a selection
// (the remailer selector) is passed as nullptr: the command reports that it cannot work there.
class MessageEditing {
  public:
    MessageEditing(const AppState& state, MessageModel& message, Clipboard& clipboard,
                   Prompts& prompts);

    void Cut(EditTarget* focused);
    void Copy(EditTarget* focused);
    void Paste(EditTarget* focused);

    void CopyMessage();
    void PasteMessage();

    void InsertHeader();
    void InsertSignature();

  private:
    void reportNoSelection(const QString& routine, const QString& sentence);
    // Empties the clipboard and puts the selection on it; false (reported) without one.
    bool copySelection(EditTarget* focused, const QString& routine, const QString& sentence);

    const AppState& m_state;
    MessageModel& m_message;
    Clipboard& m_clipboard;
    Prompts& m_prompts;
};

// What the platform says when a control has no selection to work on.
QString noSelectionDescription();

}  // namespace nimbrel
