#pragma once

#include "gui/dialogs/DialogBase.h"

class QLineEdit;
class QPushButton;

namespace nimbrel {

class ChildProcessRunner;
class EngineDialogs;
class PgpDriver;
class Prompts;
struct AppState;

// PgpCommandLineWindow, "PGP Command Line": runs the PGP program with parameters the user types.
// Cancel only hides the window, so the parameters are still there when it is opened again.
//
// One PGP run at a time: Run PGP is unavailable while the PGP driver is busy, and while this
// window's own run lasts it can be neither run again nor closed. The window is modal, so
// nothing else can start a PGP run meanwhile.
//
// Controls (object name: role): Label1 caption, Text1 PGP parameters, Command1 Run PGP,
// Command2 Cancel.
class PgpCommandLineWindow : public DialogBase {
    Q_OBJECT
  public:
    PgpCommandLineWindow(AppState& state, PgpDriver& pgp, ChildProcessRunner& runner,
                         EngineDialogs& dialogs, Prompts& prompts, QWidget* parent = nullptr);

    bool running() const { return m_running; }

  private:
    // Run PGP.
    void runPgp();
    QString pgpCommandLine() const;
    void updateButtons();

    AppState& m_state;
    PgpDriver& m_pgp;
    ChildProcessRunner& m_runner;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    QLineEdit* m_parameters = nullptr;
    QPushButton* m_runButton = nullptr;
    bool m_running = false;
};

}  // namespace nimbrel
