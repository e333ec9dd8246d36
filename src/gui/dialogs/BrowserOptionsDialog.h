#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

class HelpViewer;
class SettingsStore;
struct AppState;

// BrowserOptionsDialog, "Web Browser Options": the browser's program, the text that recognises its
// window and the keystrokes that make it prompt for and load an address. OK stores the boxes that
// were changed under "Web Info"; the page launcher reads the new values the next time it runs.
class BrowserOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    BrowserOptionsDialog(AppState& state, SettingsStore& settings, HelpViewer& help,
                         QWidget* parent = nullptr);

    // The help topic of this dialog.
    static constexpr int HelpContext = 5;

  private:
    void Command2_Click();  // OK
    void Command1_Click();  // Help

    AppState& m_state;
    SettingsStore& m_settings;
    HelpViewer& m_help;

    QLineEdit* Text1;  // BrowserPath
    QLineEdit* Text2;  // BrowserString
    QLineEdit* Text3;  // UrlStart
    QLineEdit* Text4;  // UrlEnd
};

}  // namespace nimbrel
