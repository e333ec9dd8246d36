/*
 * Opens the dialogs on request, most of them built on the stack and run with exec(), so a call
 * returns once the user has closed the dialog. What the user chose travels through the AppState
 * passed to the dialogs, not through return values, apart from the advanced options. attachWindow
 * must come first, because every dialog takes its parent from window().
 */
#include "gui/dialogs/GuiEngineDialogs.h"

#include "gui/dialogs/AdvancedRemailerOptionsDialog.h"
#include "gui/dialogs/ChainEditorDialog.h"
#include "gui/dialogs/EyesOnlyWindow.h"
#include "gui/dialogs/KeyChooserDialog.h"
#include "gui/dialogs/MultipleKeysDialog.h"
#include "gui/dialogs/PauseDialog.h"

namespace nimbrel {

GuiEngineDialogs::GuiEngineDialogs(AppState& state, Prompts& prompts)
    : m_state(state), m_prompts(prompts) {}

GuiEngineDialogs::~GuiEngineDialogs() = default;

void GuiEngineDialogs::attachWindow(QWidget& window, MessageModel& message) {
    // Only the addresses are kept, so window and message must outlive the calls that use them.
    m_window = &window;
    m_message = &message;
}

QWidget* GuiEngineDialogs::window() const {
    // Q_ASSERT_X tests the call order in debug builds only.
    Q_ASSERT_X(m_window != nullptr, "GuiEngineDialogs", "attachWindow was not called");
    return m_window;
}

MessageModel& GuiEngineDialogs::message() const {
    Q_ASSERT_X(m_message != nullptr, "GuiEngineDialogs", "attachWindow was not called");
    return *m_message;
}

bool GuiEngineDialogs::showAdvancedOptions() {
    AdvancedRemailerOptionsDialog dialog(m_state, message(), window());
    // True only after OK; a cancel gives false.
    return dialog.exec() == QDialog::Accepted;
}

void GuiEngineDialogs::showChainEditor() {
    ChainEditorDialog dialog(m_state, message(), window());
    dialog.exec();
}

void GuiEngineDialogs::showKeyChooser() {
    KeyChooserDialog dialog(m_state, m_prompts, window());
    dialog.exec();
}

void GuiEngineDialogs::showKeyChooserCaptioned(const QString& firstLine,
                                               const QString& secondLine) {
    KeyChooserDialog dialog(m_state, m_prompts, window());
    // The lines must be set before exec(), which doesn't return until the dialog is closed.
    dialog.setCaptionLines(firstLine, secondLine);
    dialog.exec();
}

void GuiEngineDialogs::showMultipleKeys() {
    MultipleKeysDialog dialog(m_state, message(), m_prompts, window());
    dialog.exec();
}

void GuiEngineDialogs::showOs2Pause() {
    // The pause dialog is created when there is none and used again by later calls, unlike the
    // others, which are built anew each time.
    if (m_os2Pause.isNull()) {
        m_os2Pause = new PauseDialog(window());
    }
    m_os2Pause->ShowOs2Pause();
}

void GuiEngineDialogs::showEyesOnly(const QString& plaintext) {
    // Leaving this function destroys the window, and its destructor clears the text once more.
    EyesOnlyWindow eyesOnly(plaintext, window());
    eyesOnly.exec();
}

}  // namespace nimbrel
