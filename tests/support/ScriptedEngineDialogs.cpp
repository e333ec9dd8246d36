/*
 * Plays the user's part in the engine's dialogs. The answer and cancel methods queue closures that
 * touch nothing until the matching show method runs one, which then writes the result into the
 * shared state where the engine's code looks for it. Each dialog kind has its own queue, so the
 * order of answers matters within a kind but not between kinds.
 */
#include "tests/support/ScriptedEngineDialogs.h"

#include "core/state/AppState.h"

namespace nimbrel {

ScriptedEngineDialogs::ScriptedEngineDialogs(AppState& state) : m_state(state) {}

// The queued closure is taken out before it runs. The cancel action stands in only for an empty
// queue; a queued cancel is an ordinary entry, so a test can cancel one opening and accept the
// next.
void ScriptedEngineDialogs::answer(QQueue<Answer>& queue, const Answer& cancel) {
    if (queue.isEmpty()) {
        cancel();
    } else {
        queue.dequeue()();
    }
}

void ScriptedEngineDialogs::chainEditorCancelled() {
    m_state.ChainCount = 0;
}

void ScriptedEngineDialogs::keySelectionCancelled() {
    m_state.SelectedKeyIds = QStringLiteral("null");
}

void ScriptedEngineDialogs::answerAdvancedOptions(const QString& latentTime,
                                                  const QString& cutmarks,
                                                  const QString& replacementSubject) {
    // The texts are captured by value, since the closure runs long after the caller's arguments
    // are gone.
    m_advancedOptions.enqueue([this, latentTime, cutmarks, replacementSubject] {
        m_advancedOptionsAccepted = true;
        m_state.LatentTime = latentTime;
        m_state.Cutmarks = cutmarks;
        m_state.ReplacementSubject = replacementSubject;
    });
}

void ScriptedEngineDialogs::cancelAdvancedOptions() {
    m_advancedOptions.enqueue([this] { m_advancedOptionsAccepted = false; });
}

void ScriptedEngineDialogs::answerChainEditor(const QStringList& entries) {
    m_chainEditor.enqueue([this, entries] {
        m_state.Chain = entries;
        // The count is kept equal to the list's length here; a cancel resets the count alone.
        m_state.ChainCount = int(entries.size());
    });
}

void ScriptedEngineDialogs::cancelChainEditor() {
    m_chainEditor.enqueue([this] { chainEditorCancelled(); });
}

void ScriptedEngineDialogs::answerKeyChooser(const QString& keyIds) {
    m_keyChooser.enqueue([this, keyIds] { m_state.SelectedKeyIds = keyIds; });
}

void ScriptedEngineDialogs::cancelKeyChooser() {
    m_keyChooser.enqueue([this] { keySelectionCancelled(); });
}

void ScriptedEngineDialogs::answerMultipleKeys(const QString& keyIds) {
    m_multipleKeys.enqueue([this, keyIds] { m_state.SelectedKeyIds = keyIds; });
}

void ScriptedEngineDialogs::cancelMultipleKeys() {
    m_multipleKeys.enqueue([this] { keySelectionCancelled(); });
}

bool ScriptedEngineDialogs::showAdvancedOptions() {
    shown.append(Dialog::AdvancedOptions);
    // Cleared first because the fallback for an empty queue does nothing: an earlier OK would
    // otherwise be returned again.
    m_advancedOptionsAccepted = false;
    answer(m_advancedOptions, [] {});
    return m_advancedOptionsAccepted;
}

void ScriptedEngineDialogs::showChainEditor() {
    shown.append(Dialog::ChainEditor);
    answer(m_chainEditor, [this] { chainEditorCancelled(); });
}

void ScriptedEngineDialogs::showKeyChooser() {
    shown.append(Dialog::KeyChooser);
    // Noted before the answer runs, as the answer overwrites the same field.
    keyQueries.append(m_state.SelectedKeyIds);
    answer(m_keyChooser, [this] { keySelectionCancelled(); });
}

void ScriptedEngineDialogs::showKeyChooserCaptioned(const QString& firstLine,
                                                    const QString& secondLine) {
    // The opening is also recorded by showKeyChooser(), as a plain KeyChooser, and draws on the
    // same queue of answers.
    keyChooserCaptions.append({firstLine, secondLine});
    showKeyChooser();
}

void ScriptedEngineDialogs::showMultipleKeys() {
    shown.append(Dialog::MultipleKeys);
    keyQueries.append(m_state.SelectedKeyIds);
    answer(m_multipleKeys, [this] { keySelectionCancelled(); });
}

// There is nothing to answer, so it returns at once and leaves the state as it is.
void ScriptedEngineDialogs::showOs2Pause() {
    shown.append(Dialog::Os2Pause);
}

void ScriptedEngineDialogs::showEyesOnly(const QString& plaintext) {
    shown.append(Dialog::EyesOnly);
    eyesOnlyTexts.append(plaintext);
}

}  // namespace nimbrel
