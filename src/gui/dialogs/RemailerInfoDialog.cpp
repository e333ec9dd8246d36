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

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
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

    auto* Label1 = new QLabel(
        QStringLiteral("This information comes from fingering %1.  When you press Done it is "
                       "saved to the file finger.txt in the Nimbrel directory.")
            .arg(m_connection.FingerAddress()),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPushButton* Command1 = namedButton(this, "Command1", QStringLiteral("Get Info"));
    QPushButton* Command2 = namedButton(this, "Command2", QStringLiteral("Done"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttonRow({Command1}, {Command2}));

    connect(Command1, &QPushButton::clicked, this, &RemailerInfoDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &RemailerInfoDialog::Command2_Click);
    connect(&m_connection, &FingerConnection::replyArrived, this, &RemailerInfoDialog::appendReply);
    resize(640, 420);
}

void RemailerInfoDialog::Command1_Click() {
    m_connection.GetInfo();
}

void RemailerInfoDialog::appendReply(const QString& piece) {
    QTextCursor end = Text1->textCursor();
    end.movePosition(QTextCursor::End);
    Text1->setTextCursor(end);
    Text1->insertPlainText(piece);
}

void RemailerInfoDialog::Command2_Click() {
    m_connection.stop();
    try {
        SaveFingerText(m_programDirectory, Text1->toPlainText());
    } catch (const RuntimeFailure& failure) {
        // The dialog stays open, so the text is not lost with it.
        reportFailure(m_prompts, failure.description(), QStringLiteral("save"),
                      QStringLiteral("Couldn't write finger.txt."));
        return;
    }
    accept();
}

void RemailerInfoDialog::done(int result) {
    m_connection.stop();
    QDialog::done(result);
}

}  // namespace nimbrel
