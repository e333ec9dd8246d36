#pragma once

#include <QString>

namespace nimbrel {

// The dialogs the engine opens in the middle of a command. The GUI shows the real modal window;
// tests answer from a script. Each call returns when the dialog has closed, having set the same
// shared state the real dialog sets.
class EngineDialogs {
  public:
    virtual ~EngineDialogs() = default;

    // AdvancedRemailerOptionsDialog, advanced remailer options: on OK sets LatentTime, Cutmarks
    // and ReplacementSubject (those of the checked options) and returns true; Cancel returns
    // false and leaves them as they were.
    virtual bool showAdvancedOptions() = 0;
    // ChainEditorDialog, chain editor: sets Chain and ChainCount; ChainCount = 0 when cancelled.
    virtual void showChainEditor() = 0;
    // KeyChooserDialog, key chooser: sets SelectedKeyIds; "null" when cancelled.
    virtual void showKeyChooser() = 0;
    // KeyChooserDialog with its two caption lines replaced by firstLine and secondLine once its
    // list is filled (deleting or inserting a key); the next opening has its own captions again.
    // Implementations that show captions override this; the plain chooser is the fallback.
    virtual void showKeyChooserCaptioned(const QString& firstLine, const QString& secondLine) {
        Q_UNUSED(firstLine);
        Q_UNUSED(secondLine);
        showKeyChooser();
    }
    // MultipleKeysDialog, multiple keys: sets SelectedKeyIds; the To: field keeps its address.
    virtual void showMultipleKeys() = 0;
    // PauseDialog, the pause after a PGP run: returns when the user pressed Resume.
    virtual void showOs2Pause() = 0;
    // EyesOnlyWindow, a decrypted message meant for the reader's eyes only: shown until the
    // reader closes it, never saved, copied or printed; returns when it has closed.
    virtual void showEyesOnly(const QString& plaintext) = 0;
};

}  // namespace nimbrel
