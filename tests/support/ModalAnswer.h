#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QQueue>
#include <functional>

namespace nimbrel {

// Answers the next modal dialogs that open, one answer each, in order: once a dialog is shown,
// its answer runs inside the event loop of the dialog's exec(), so a test can press its buttons
// as a user would.
class ModalAnswer : public QObject {
  public:
    using Answer = std::function<void(QDialog&)>;

    explicit ModalAnswer(Answer answer) : ModalAnswer(QList<Answer>{std::move(answer)}) {}
    explicit ModalAnswer(const QList<Answer>& answers) {
        m_answers.append(answers);
        qApp->installEventFilter(this);
    }
    ~ModalAnswer() override { qApp->removeEventFilter(this); }

    // True once every answer has been given.
    bool answered() const { return m_answers.isEmpty(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal() &&
            !m_answers.isEmpty()) {
            QPointer<QDialog> shown(dialog);
            QMetaObject::invokeMethod(
                this,
                [answer = m_answers.dequeue(), shown] {
                    if (shown) {
                        answer(*shown);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QQueue<Answer> m_answers;
};

}  // namespace nimbrel
