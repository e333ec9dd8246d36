#pragma once

#include "core/state/EngineDialogs.h"

#include <QPointer>

class QWidget;

namespace nimbrel {

class PauseDialog;
class MessageModel;
class Prompts;
struct AppState;

// The engine's dialogs as real modal windows over the main window. Each is made when it opens
// and destroyed when it closes, except the OS/2 pause window, which is only hidden between runs.
class GuiEngineDialogs : public EngineDialogs {
  public:
    GuiEngineDialogs(AppState& state, Prompts& prompts);
    ~GuiEngineDialogs() override;

    // The main window: the dialogs' parent and the message they read and write. The window is
    // made after this object, so it is attached before the first command can run.
    void attachWindow(QWidget& window, MessageModel& message);

    bool showAdvancedOptions() override;
    void showChainEditor() override;
    void showKeyChooser() override;
    void showKeyChooserCaptioned(const QString& firstLine, const QString& secondLine) override;
    void showMultipleKeys() override;
    void showOs2Pause() override;
    void showEyesOnly(const QString& plaintext) override;

  private:
    QWidget* window() const;
    MessageModel& message() const;

    AppState& m_state;
    Prompts& m_prompts;
    QWidget* m_window = nullptr;
    MessageModel* m_message = nullptr;
    // Owned by the window; made at the first pause.
    QPointer<PauseDialog> m_os2Pause;
};

}  // namespace nimbrel
