#pragma once

#include "gui/dialogs/DialogBase.h"

namespace nimbrel {

class HelpViewer;
class SettingsStore;
struct AppState;

// BrowserOptionsDialog, "Web Browser Options": the browser's program, the text that recognises its
// window and the keystrokes that make it prompt for and load an address. OK stores the boxes that
// were changed under "Web Info"; the page launcher reads the new values the next time it runs.
// Controls (object name: role): Label16 introduction, Label1 Text1 Label2 browser path (caption,
// box, explanation), Label3 Text2 Label4 browser window search string, Label5 Text3 Label6 key
// sequence to prompt for the address (UrlStart), Label7 Text4 Label8 key sequence to load it
// (UrlEnd), Label9 heading and Label10-Label15 lines of the key notation, Line1 separator,
// Command1 Help, Command2 OK, Command3 Cancel.
class BrowserOptionsDialog : public DialogBase {
    Q_OBJECT
  public:
    BrowserOptionsDialog(AppState& state, SettingsStore& settings, HelpViewer& help,
                         QWidget* parent = nullptr);

    // The help topic of this dialog.
    static constexpr int HelpContext = 5;

  private:
    void onOkClicked();
    void onHelpClicked();

    AppState& m_state;
    SettingsStore& m_settings;
    HelpViewer& m_help;

    QLineEdit* m_browserPath;
    QLineEdit* m_browserString;
    QLineEdit* m_urlStart;
    QLineEdit* m_urlEnd;
};

}  // namespace nimbrel
