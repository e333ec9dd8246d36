#pragma once

#include "core/state/EngineDialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace nimbrel {

struct AppState;

// EngineDialogs for tests: each dialog takes its next answer from a queue and sets the shared
// state as the real dialog's OK or Cancel would. A dialog whose queue is empty is cancelled.
// Every opening is recorded.
class ScriptedEngineDialogs : public EngineDialogs {
  public:
    enum class Dialog {
        AdvancedOptions,
        ChainEditor,
        KeyChooser,
        MultipleKeys,
        Os2Pause,
        EyesOnly
    };

    explicit ScriptedEngineDialogs(AppState& state);

    // AdvancedRemailerOptionsDialog: OK with the three boxes' texts; Cancel changes nothing.
    void answerAdvancedOptions(const QString& latentTime, const QString& cutmarks,
                               const QString& replacementSubject);
    void cancelAdvancedOptions();
    // ChainEditorDialog: OK with the chained entries (an empty list gives ChainCount 0); Cancel
    // sets ChainCount to 0 and keeps Chain.
    void answerChainEditor(const QStringList& entries);
    void cancelChainEditor();
    // KeyChooserDialog and MultipleKeysDialog: OK with the chosen user IDs; Cancel gives "null".
    void answerKeyChooser(const QString& keyIds);
    void cancelKeyChooser();
    void answerMultipleKeys(const QString& keyIds);
    void cancelMultipleKeys();

    QList<Dialog> shown;
    // SelectedKeyIds as each key dialog found it on opening (the key that was sought).
    QStringList keyQueries;

    int timesShown(Dialog dialog) const { return int(shown.count(dialog)); }

    bool showAdvancedOptions() override;
    void showChainEditor() override;
    void showKeyChooser() override;
    // Records the two caption lines, then answers as the plain key chooser.
    void showKeyChooserCaptioned(const QString& firstLine, const QString& secondLine) override;
    QList<QStringList> keyChooserCaptions;
    void showMultipleKeys() override;
    void showOs2Pause() override;
    void showEyesOnly(const QString& plaintext) override;
    QStringList eyesOnlyTexts;  // what each eyes-only window showed

  private:
    using Answer = std::function<void()>;
    static void answer(QQueue<Answer>& queue, const Answer& cancel);
    // What each dialog's Cancel leaves in the shared state.
    void chainEditorCancelled();
    void keySelectionCancelled();

    AppState& m_state;
    QQueue<Answer> m_advancedOptions;
    bool m_advancedOptionsAccepted = false;
    QQueue<Answer> m_chainEditor;
    QQueue<Answer> m_keyChooser;
    QQueue<Answer> m_multipleKeys;
};

}  // namespace nimbrel
