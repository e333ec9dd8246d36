#pragma once

#include "gui/dialogs/DialogBase.h"

class QPlainTextEdit;

namespace nimbrel {

class Prompts;
struct AppState;
struct EditedText;

// HeaderSignatureDialog, "Header/Signature": edits the header and signature texts the Edit menu
// inserts, and keeps each in its file in the program directory, HEADER.TXT and SIG.TXT.
// Controls (object name: role): Label1 header caption, Text1 header text, Label2 signature
// caption, Text2 signature text, Command1 OK, Command2 Cancel.
class HeaderSignatureDialog : public DialogBase {
    Q_OBJECT
  public:
    HeaderSignatureDialog(AppState& state, Prompts& prompts, QWidget* parent = nullptr);

  private:
    void onOkClicked();
    EditedText headerText() const;
    EditedText signatureText() const;
    void load(const EditedText& text, QPlainTextEdit* box);
    void store(const EditedText& text, const QPlainTextEdit* box);

    AppState& m_state;
    Prompts& m_prompts;
    QPlainTextEdit* m_headerBox;
    QPlainTextEdit* m_signatureBox;
};

}  // namespace nimbrel
