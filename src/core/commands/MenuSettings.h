#pragma once

namespace nimbrel {

class MessageModel;
class Prompts;
class SettingsStore;
class WindowGeometry;
struct AppState;

// The menu options kept in NIMBREL.INI: restored at start-up, stored by "Save settings", and
// the main window's placement stored when it closes.
class MenuSettings {
  public:
    MenuSettings(AppState& state, MessageModel& message, SettingsStore& settings, Prompts& prompts);

    // Checks the stored options in the menus, sets the values derived from them, rebuilds the
    // remailer selector and selects the stored remailer. Expects the menus in their design state.
    void LoadMenuSettings();
    // Stores every menu option, the selector's text, the cutmarks and the latent time. When
    // start-up stopped at a load error before the options were restored, the menus show only
    // their design state, so nothing is written (the stored options stay) and the user is told.
    void SaveMenuSettings();
    // Stores "Top", "Left", "Width", "Height" of a window in its normal state; a minimised or
    // maximised window leaves them as they were.
    void SaveWindowPlacement(const WindowGeometry& window);

  private:
    void loadPgpOptions();
    void loadRemailerType();
    void loadRemailerSelection();
    void loadNewsRoute();

    AppState& m_state;
    MessageModel& m_message;
    SettingsStore& m_settings;
    Prompts& m_prompts;
    bool m_loaded = false;
};

}  // namespace nimbrel
