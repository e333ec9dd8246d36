#pragma once

#include "gui/dialogs/DialogBase.h"

class QPlainTextEdit;

namespace nimbrel {

class Prompts;
struct AppState;
struct EditedText;

// HeaderSignatureDialog, "Header/Signature": edits the header and signature texts the Edit menu
// inserts, and keeps each in its file in the program directory, HEADER.TXT and SIG.TXT.
class HeaderSignatureDialog : public DialogBase {
    Q_OBJECT
  public:
    HeaderSignatureDialog(AppState& state, Prompts& prompts, QWidget* parent = nullptr);

  private:
    void Command1_Click();  // OK
    EditedText headerText() const;
    EditedText signatureText() const;
    void load(const EditedText& text, QPlainTextEdit* box);
    void store(const EditedText& text, const QPlainTextEdit* box);

    AppState& m_state;
    Prompts& m_prompts;
    QPlainTextEdit* Text1;
    QPlainTextEdit* Text2;
};

}  // namespace nimbrel
