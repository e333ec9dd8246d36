// A stand-in for the user's mail program in the hand-over test: a compose window with To:, CC:,
// Subject: and body fields in that tab order and a "&Send" button. Whatever the fields hold is
// written to a JSON record file after every change, and "sent" becomes true when Send is
// pressed.
//
//   standin-mailer TITLE RECORD-FILE
#include <QApplication>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QWidget>

namespace {

class ComposeWindow : public QWidget {
  public:
    ComposeWindow(const QString& title, QString recordPath) : m_recordPath(std::move(recordPath)) {
        setWindowTitle(title);
        auto* layout = new QFormLayout(this);
        layout->addRow(QStringLiteral("To:"), m_to);
        layout->addRow(QStringLiteral("CC:"), m_cc);
        layout->addRow(QStringLiteral("Subject:"), m_subject);
        layout->addRow(QStringLiteral("Body:"), m_body);
        layout->addRow(m_send);
        // Tab leaves the body for the button, as in a real compose window.
        m_body->setTabChangesFocus(true);
        for (QLineEdit* field : {m_to, m_cc, m_subject}) {
            connect(field, &QLineEdit::textChanged, this, &ComposeWindow::record);
        }
        connect(m_body, &QPlainTextEdit::textChanged, this, &ComposeWindow::record);
        connect(m_send, &QPushButton::clicked, this, [this] {
            m_sent = true;
            record();
        });
        m_to->setFocus();
    }

    void record() {
        const QJsonObject fields{{QStringLiteral("to"), m_to->text()},
                                 {QStringLiteral("cc"), m_cc->text()},
                                 {QStringLiteral("subject"), m_subject->text()},
                                 {QStringLiteral("body"), m_body->toPlainText()},
                                 {QStringLiteral("sent"), m_sent}};
        QSaveFile file(m_recordPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(fields).toJson()) < 0 ||
            !file.commit()) {
            QTextStream(stderr) << "cannot write " << m_recordPath << Qt::endl;
        }
    }

  private:
    QString m_recordPath;
    QLineEdit* m_to = new QLineEdit(this);
    QLineEdit* m_cc = new QLineEdit(this);
    QLineEdit* m_subject = new QLineEdit(this);
    QPlainTextEdit* m_body = new QPlainTextEdit(this);
    QPushButton* m_send = new QPushButton(QStringLiteral("&Send"), this);
    bool m_sent = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: standin-mailer TITLE RECORD-FILE" << Qt::endl;
        return 2;
    }
    ComposeWindow window(arguments.at(1), arguments.at(2));
    window.show();
    // The first record says the window is up.
    window.record();
    return QApplication::exec();
}
