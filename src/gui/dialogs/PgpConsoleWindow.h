#pragma once

#include "core/text/TerminalText.h"
#include "platform/ProcessConsole.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace nimbrel {

// PgpConsoleWindow, "PGP": the console of the PGP runs, in the place of PGP's own terminal
// window. It shows what PGP prints as it runs, in a fixed-pitch font, and sends what the user
// types into its input line to PGP's terminal: PGP asks its questions there, the pass phrase of
// a secret key too (with the echo off, so the input line hides it). A run in a minimised window
// that stops at a question comes forward to be answered.
//
// The runs since the window last opened stay in it, each under its command line. Closing the
// window during a run ends that run. Whether the window closes when a run is over is the
// launcher's choice (consoleAfterRun); a failed run brings it forward, and the later runs of
// the same command (the key list's refresh after a failed key-ring change) do not close it. The
// window never keeps the program running once the main window has closed.
//
// Controls (object name: role): Label1 the state of the run, Text1 the transcript, Label2
// caption of the input line, Text2 the input line (what is typed while PGP has the terminal's
// echo off, as for a pass phrase, is not shown), Command1 Close.
class PgpConsoleWindow : public QWidget, public ProcessConsole {
    Q_OBJECT
  public:
    explicit PgpConsoleWindow(QWidget* parent = nullptr);

    void runStarted(const QString& commandLine, int windowStyle, ConsoleRun& run) override;
    void showOutput(const QByteArray& bytes) override;
    void runEnded(const ChildExit& exit) override;
    void sequenceStarted() override;
    void sequenceEnded() override;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The lines PGP ended since the last call and the line it is writing, as the last line.
    void showTranscript();
    void appendLine(const QString& line);
    void sendInputLine();
    void updateInputLine();
    // A question waits for its answer: the window comes forward with the input line.
    void answerQuestion();
    void bringForward();
    // Runs from a modal window (the PGP command line) keep this window usable.
    void followModalWindow();

    QLabel* m_state;
    QPlainTextEdit* m_transcript;
    QLineEdit* m_input;
    TerminalText m_text;
    ConsoleRun* m_run = nullptr;
    QString m_commandLine;
    QPointer<QWidget> m_activeBefore;  // the window that had the focus when the run began
    QTimer m_questionTimer;
    bool m_closedDuringRun = false;
    bool m_inSequence = false;
    bool m_sequenceFailed = false;  // a run of the current command failed
    bool m_minimisedStart = false;  // shown minimised, and not yet seen so by the window manager
};

}  // namespace nimbrel
