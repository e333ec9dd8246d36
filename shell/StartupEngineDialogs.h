#pragma once

#include "engine/EngineDialogs.h"

struct AppState;

// The engine's dialogs as the program has them so far. The advanced remailer options, the
// chain editor and the key choosers are not there yet: each answers as its Cancel button
// would, so a command that needs one stops cleanly. The pause after a PGP run returns at once.
class StartupEngineDialogs : public EngineDialogs {
  public:
    explicit StartupEngineDialogs(AppState& state) : m_state(state) {}

    void showAdvancedOptions() override;
    void showChainEditor() override;
    void showKeyChooser() override;
    void showMultipleKeys() override;
    void showOs2Pause() override {}

  private:
    AppState& m_state;
};
