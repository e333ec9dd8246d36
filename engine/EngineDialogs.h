#pragma once

// The dialogs the engine opens in the middle of a command. The GUI shows the real modal window;
// tests answer from a script. Each call returns when the dialog has closed, having set the same
// shared state the real dialog sets.
class EngineDialogs {
public:
    virtual ~EngineDialogs() = default;

    // Form10, advanced remailer options: sets LatentTime, Cutmarks, ReplacementSubject;
    // LatentTime = "zip" when cancelled.
    virtual void showAdvancedOptions() = 0;
    // Form3, chain editor: sets Chain and ChainCount; ChainCount = 0 when cancelled.
    virtual void showChainEditor() = 0;
    // Form8, key chooser: sets SelectedKeyIds; "null" when cancelled.
    virtual void showKeyChooser() = 0;
    // Form11, multiple keys: sets SelectedKeyIds (and may write the To: field).
    virtual void showMultipleKeys() = 0;
    // Form13, the pause after a PGP run: returns when the user pressed Resume.
    virtual void showOs2Pause() = 0;
};
