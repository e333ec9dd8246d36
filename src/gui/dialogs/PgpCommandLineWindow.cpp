/*
 * Runs PGP with parameters the user types and stays open for further runs. The run goes through
 * the child process runner directly and not through PgpDriver, so two conditions guard it:
 * m_running for this window's own run and PgpDriver's busy state for the others. updateButtons()
 * turns both into enabled buttons, and is called when either changes.
 */
#include "gui/dialogs/PgpCommandLineWindow.h"

#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

PgpCommandLineWindow::PgpCommandLineWindow(AppState& state, PgpDriver& pgp,
                                           ChildProcessRunner& runner, EngineDialogs& dialogs,
                                           Prompts& prompts, QWidget* parent)
    : DialogBase(parent, QStringLiteral("PGP Command Line")),
      m_state(state),
      m_pgp(pgp),
      m_runner(runner),
      m_dialogs(dialogs),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("Form14"));
    QLabel* caption = label("Label1", QStringLiteral("Enter PGP parameters to execute:"));
    m_parameters = textBox("Text1");
    caption->setBuddy(m_parameters);
    m_runButton = button("Command1", QStringLiteral("Run PGP"));
    m_runButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_parameters);
    layout->addLayout(buttonRow({m_runButton}, {cancelButton}));

    connect(m_runButton, &QPushButton::clicked, this, &PgpCommandLineWindow::runPgp);
    // Runs started elsewhere through PgpDriver disable the Run button here as well.
    connect(&m_pgp, &PgpDriver::busyChanged, this, &PgpCommandLineWindow::updateButtons);
    updateButtons();
    resize(420, sizeHint().height());
}

QString PgpCommandLineWindow::pgpCommandLine() const {
    // The DOS form always starts the launcher that keeps its window open, whatever the
    // "Auto-close PGP" option says: the user wants to read what PGP printed.
    const QString program =
        usesDosPgp(m_state) ? QStringLiteral("nmpgp.pif") : QStringLiteral("vpgpqw.exe");
    // Only the program path goes through argumentWord(); the typed text follows after a blank,
    // unchanged, so any quoting in it is the user's own. Typing -kv gives the program word, a
    // blank and -kv.
    return argumentWord(joinPath(m_state.PgpPath, program)) + QLatin1Char(' ') +
           m_parameters->text();
}

void PgpCommandLineWindow::runPgp() {
    // Checked again here, besides the disabled button, so a second run can't start while one is
    // under way.
    if (m_running || m_pgp.busy()) {
        return;
    }
    m_running = true;
    updateButtons();
    try {
        m_runner.WaitForChild(pgpCommandLine(), NormalWindowStyle);
        // The flag is text, and only the exact value "true" asks for the pause. It falls inside
        // the run, so the buttons stay locked until Resume.
        if (m_state.Os2DelayFlag == QLatin1String("true")) {
            m_dialogs.showOs2Pause();
        }
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("PGP command line"),
                      QStringLiteral("Error in shelling to PGP."));
    }
    // Placed after the catch, so a reported failure also unlocks the window for another try.
    m_running = false;
    updateButtons();
}

void PgpCommandLineWindow::updateButtons() {
    m_runButton->setEnabled(!m_running && !m_pgp.busy());
    // Hiding the window would let its caller go on while the run still waits below it.
    setCancelEnabled(!m_running);
}

}  // namespace nimbrel
