/*
 * Answers the engine's dialog requests without opening a window, by writing fixed cancel values
 * into the shared AppState for the caller.
 */
#include "shell/StartupEngineDialogs.h"

#include "shell/AppState.h"

void StartupEngineDialogs::showAdvancedOptions() {
    m_state.LatentTime = QStringLiteral("zip");
}

void StartupEngineDialogs::showChainEditor() {
    m_state.ChainCount = 0;
}

void StartupEngineDialogs::showKeyChooser() {
    m_state.SelectedKeyIds = QStringLiteral("null");
}

void StartupEngineDialogs::showMultipleKeys() {
    m_state.SelectedKeyIds = QStringLiteral("null");
}
