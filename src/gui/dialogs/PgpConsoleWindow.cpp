#include "gui/dialogs/PgpConsoleWindow.h"

#include "core/pgp/PgpConsolePolicy.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/ChildProcess.h"
#include "platform/EventWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWindow>

namespace nimbrel {

namespace {

// Output that stops without ending its line for this long is a question.
constexpr int QuestionQuietMs = 300;
// Enough for the longest key listing; older lines go.
constexpr int KeptLines = 5000;
constexpr int ShownColumns = 84;
constexpr int ShownRows = 24;

// The text of a run's outcome for the state line.
QString outcome(const ChildExit& exit, bool stoppedByUser) {
    if (stoppedByUser) {
        return QStringLiteral("PGP was stopped when this window was closed.");
    }
    if (exit.crashed) {
        return QStringLiteral("PGP was ended by a signal.");
    }
    if (exit.exitCode != 0) {
        return QStringLiteral("PGP failed (exit status %1).").arg(exit.exitCode);
    }
    return QStringLiteral("PGP has finished.");
}

}  // namespace

PgpConsoleWindow::PgpConsoleWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_state(new QLabel(this)),
      m_transcript(new QPlainTextEdit(this)),
      m_input(new QLineEdit(this)) {
    setObjectName(QStringLiteral("PgpConsole"));
    setWindowTitle(QStringLiteral("PGP"));
    // The program ends with its main window, whatever this one shows.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_state->setObjectName(QStringLiteral("Label1"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_transcript->setObjectName(QStringLiteral("Text1"));
    m_transcript->setFont(fixed);
    m_transcript->setReadOnly(true);
    m_transcript->setUndoRedoEnabled(false);
    m_transcript->setMaximumBlockCount(KeptLines);
    auto* caption = new QLabel(QStringLiteral("&Input to PGP:"), this);
    caption->setObjectName(QStringLiteral("Label2"));
    caption->setBuddy(m_input);
    m_input->setObjectName(QStringLiteral("Text2"));
    m_input->setFont(fixed);
    m_input->setEnabled(false);
    m_input->installEventFilter(this);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("Command1"));
    closeButton->setAutoDefault(false);

    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(caption);
    inputRow->addWidget(m_input, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_transcript, 1);
    layout->addLayout(inputRow);
    layout->addLayout(buttonRow({}, {closeButton}));

    connect(m_input, &QLineEdit::returnPressed, this, &PgpConsoleWindow::sendInputLine);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    m_questionTimer.setSingleShot(true);
    m_questionTimer.setInterval(QuestionQuietMs);
    connect(&m_questionTimer, &QTimer::timeout, this, &PgpConsoleWindow::answerQuestion);

    const QFontMetrics metrics(fixed);
    m_transcript->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * ShownColumns,
                                 metrics.lineSpacing() * ShownRows);
}

void PgpConsoleWindow::runStarted(const QString& commandLine, int windowStyle, ConsoleRun& run) {
    m_run = &run;
    m_commandLine = commandLine;
    m_closedDuringRun = false;
    m_text = TerminalText();
    if (!isVisible()) {
        // A window opened anew shows the runs from now on.
        m_transcript->clear();
    } else if (!m_transcript->document()->isEmpty()) {
        appendLine(QString());
    }
    appendLine(QStringLiteral("> ") + commandLine);
    appendLine(QString());
    m_state->setText(QStringLiteral("PGP is running."));
    m_input->clear();
    m_input->setEnabled(true);
    updateInputLine();

    QWidget* active = QApplication::activeWindow();
    m_activeBefore = active == this ? nullptr : active;
    followModalWindow();
    if (windowStyle == MinimisedWindowStyle) {
        // Out of the way, without the focus; a window the user is reading stays as it is.
        if (!isVisible()) {
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            m_minimisedStart = true;
            showMinimized();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
        }
    } else if (autoCloses(commandLine)) {
        // Shown beside the user's window without its focus: a clean run closes it again at
        // once, and a failure or a question brings it forward.
        m_minimisedStart = false;
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        showNormal();
        raise();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else {
        bringForward();
    }
}

void PgpConsoleWindow::showOutput(const QByteArray& bytes) {
    m_text.append(bytes);
    showTranscript();
    updateInputLine();
    if (m_text.currentLine().isEmpty()) {
        m_questionTimer.stop();
    } else {
        m_questionTimer.start();
    }
}

void PgpConsoleWindow::runEnded(const ChildExit& exit) {
    showTranscript();
    m_questionTimer.stop();
    m_run = nullptr;
    m_input->clear();
    m_input->setEnabled(false);
    m_input->setEchoMode(QLineEdit::Normal);
    if (programEnding()) {
        return;
    }
    if (m_closedDuringRun) {
        m_state->setText(outcome(exit, true));
        m_closedDuringRun = false;
        return;
    }
    const bool earlierFailure = m_sequenceFailed;
    m_sequenceFailed = m_inSequence && (m_sequenceFailed || !exit.succeeded());
    m_state->setText(
        earlierFailure && exit.succeeded()
            ? QStringLiteral("PGP has finished; an earlier run of this command failed.")
            : outcome(exit, false));
    const ConsoleAfterRun after = consoleAfterRun(m_commandLine, exit);
    if (after.close && !m_sequenceFailed) {
        const bool hadFocus = isActiveWindow();
        hide();
        if (hadFocus && m_activeBefore && m_activeBefore->isVisible()) {
            m_activeBefore->activateWindow();
        }
    } else if (after.raise) {
        bringForward();
    }
}

void PgpConsoleWindow::sequenceStarted() {
    m_inSequence = true;
    m_sequenceFailed = false;
}

void PgpConsoleWindow::sequenceEnded() {
    m_inSequence = false;
    m_sequenceFailed = false;
}

void PgpConsoleWindow::changeEvent(QEvent* event) {
    // Some window managers map a window that asks to start minimised as a normal one; it is
    // minimised again once it is there.
    if (event->type() == QEvent::WindowStateChange && m_minimisedStart && !isMinimized()) {
        m_minimisedStart = false;
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) {
                showMinimized();
            }
        });
    }
    QWidget::changeEvent(event);
}

void PgpConsoleWindow::closeEvent(QCloseEvent* event) {
    if (m_run != nullptr) {
        m_closedDuringRun = true;
        m_run->end();
    }
    event->accept();
}

bool PgpConsoleWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::KeyPress && m_run != nullptr) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // As on a terminal: Ctrl+C interrupts, Ctrl+D ends the input (when nothing is selected
        // to copy).
        if (key->modifiers() == Qt::ControlModifier && !m_input->hasSelectedText()) {
            if (key->key() == Qt::Key_C) {
                m_run->sendInput(QByteArray("\x03"));
                return true;
            }
            if (key->key() == Qt::Key_D && m_input->text().isEmpty()) {
                m_run->sendInput(QByteArray("\x04"));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PgpConsoleWindow::showTranscript() {
    QTextCursor cursor(m_transcript->document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    for (const QString& line : m_text.takeFinishedLines()) {
        cursor.insertText(line);
        cursor.insertBlock();
    }
    cursor.insertText(m_text.currentLine());
    m_transcript->verticalScrollBar()->setValue(m_transcript->verticalScrollBar()->maximum());
}

void PgpConsoleWindow::appendLine(const QString& line) {
    // The live line stays last: what comes before it is final.
    QTextCursor cursor(m_transcript->document());
    cursor.movePosition(QTextCursor::End);
    if (!cursor.block().text().isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(line);
    cursor.insertBlock();
}

void PgpConsoleWindow::sendInputLine() {
    if (m_run == nullptr) {
        return;
    }
    QString line = m_input->text();
    m_input->clear();
    QByteArray bytes = line.toLocal8Bit();
    line.fill(QChar(0));
    // The Enter key of a terminal sends a carriage return.
    m_run->sendInput(bytes + '\r');
    bytes.fill('\0');
}

void PgpConsoleWindow::updateInputLine() {
    const bool secret = m_run != nullptr && !m_run->echoing();
    m_input->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
}

void PgpConsoleWindow::answerQuestion() {
    // A user already in this window keeps the focus where it is (a Ctrl+C meant to copy must
    // not reach PGP as an interrupt).
    if (m_run == nullptr || m_text.currentLine().isEmpty() ||
        (isActiveWindow() && !isMinimized())) {
        return;
    }
    updateInputLine();
    bringForward();
}

void PgpConsoleWindow::bringForward() {
    m_minimisedStart = false;
    showNormal();
    raise();
    activateWindow();
    if (m_input->isEnabled()) {
        m_input->setFocus();
    }
}

void PgpConsoleWindow::followModalWindow() {
    // A window is not blocked by a modal window it stands above.
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* above = modal != nullptr && modal != this ? modal->windowHandle() : nullptr;
    if (above == nullptr && windowHandle() == nullptr) {
        return;
    }
    if (windowHandle() == nullptr) {
        create();
    }
    windowHandle()->setTransientParent(above);
}

}  // namespace nimbrel
