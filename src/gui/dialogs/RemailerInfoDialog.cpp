/*
 * Fetches the remailer information over a finger connection, shows it in a text box and saves that
 * box's text when the user is done. Text travels from the connection's replyArrived signal into
 * m_pending, and from there in batches into the box, driven by a single-shot timer. Done has to
 * flush the last batch before it saves, because the file is written from the box alone.
 */
#include "gui/dialogs/RemailerInfoDialog.h"

#include "core/finger/FingerReply.h"
#include "core/state/ProgramConstants.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/FailureReport.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

// At a thousand lines a second, one update takes in about a hundred of them.
constexpr std::chrono::milliseconds ShowInterval{100};

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter could press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

FingerService RemailerInfoDialog::defaultService() {
    return {FingerHost(), FingerConnection::FingerPort};
}

RemailerInfoDialog::RemailerInfoDialog(const QString& programDirectory, Prompts& prompts,
                                       const FingerService& service, QWidget* parent)
    : QDialog(parent),
      m_programDirectory(programDirectory),
      m_prompts(prompts),
      m_connection(service, prompts, this) {
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Latest Remailer Information"));
    setModal(true);

    auto* explanation = new QLabel(
        QStringLiteral("This information comes from fingering %1.  When you press Done it is "
                       "saved to the file finger.txt in the Nimbrel directory.")
            .arg(m_connection.FingerAddress()),
        this);
    explanation->setObjectName(QStringLiteral("Label1"));
    explanation->setWordWrap(true);
    m_replyBox = new QPlainTextEdit(this);
    m_replyBox->setObjectName(QStringLiteral("Text1"));
    m_replyBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_replyBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPushButton* getInfoButton = namedButton(this, "Command1", QStringLiteral("Get Info"));
    QPushButton* doneButton = namedButton(this, "Command2", QStringLiteral("Done"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_replyBox);
    layout->addLayout(buttonRow({getInfoButton}, {doneButton}));

    connect(getInfoButton, &QPushButton::clicked, this, &RemailerInfoDialog::onGetInfoClicked);
    connect(doneButton, &QPushButton::clicked, this, &RemailerInfoDialog::onDoneClicked);
    connect(&m_connection, &FingerConnection::replyArrived, this, &RemailerInfoDialog::appendReply);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(ShowInterval);
    connect(&m_showTimer, &QTimer::timeout, this, &RemailerInfoDialog::showPending);
    resize(640, 420);
}

void RemailerInfoDialog::onGetInfoClicked() {
    m_connection.GetInfo();
}

void RemailerInfoDialog::appendReply(const QString& piece) {
    m_pending += piece;
    // A running timer is left alone. Restarting it for each piece would hold back a steady stream
    // until it paused; as it is, pieces at 0, 30 and 60 ms all appear at about 100 ms.
    if (!m_showTimer.isActive()) {
        m_showTimer.start();
    }
}

void RemailerInfoDialog::showPending() {
    // Done also calls this directly, so a timeout still due is cancelled here.
    m_showTimer.stop();
    if (m_pending.isEmpty()) {
        return;
    }
    // The insertion goes in at the text cursor and replaces a selection. Moving the cursor to the
    // end first drops any selection and keeps the reply in order, wherever the user has clicked.
    QTextCursor end = m_replyBox->textCursor();
    end.movePosition(QTextCursor::End);
    m_replyBox->setTextCursor(end);
    m_replyBox->insertPlainText(m_pending);
    m_pending.clear();
}

// The order matters: the connection is stopped, the waiting batch is moved into the box, and only
// then is the box saved. Edits made in the box are saved too.
void RemailerInfoDialog::onDoneClicked() {
    m_connection.stop();
    showPending();
    try {
        SaveFingerText(m_programDirectory, m_replyBox->toPlainText());
    } catch (const RuntimeFailure& failure) {
        // The dialog stays open, so the text is not lost with it.
        reportFailure(m_prompts, failure.description(), QStringLiteral("save"),
                      QStringLiteral("Couldn't write finger.txt."));
        return;
    }
    accept();
}

// QDialog's accept and reject both end here, which makes it the one place to stop the connection.
// After a successful Done this is the second stop in a row.
void RemailerInfoDialog::done(int result) {
    m_connection.stop();
    QDialog::done(result);
}

}  // namespace nimbrel
