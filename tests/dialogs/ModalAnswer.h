#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <functional>

// Answers the next modal dialog that opens: once it is shown, answer runs inside the event loop
// of the dialog's exec(), so a test can press its buttons as a user would.
class ModalAnswer : public QObject {
  public:
    explicit ModalAnswer(std::function<void(QDialog&)> answer) : m_answer(std::move(answer)) {
        qApp->installEventFilter(this);
    }
    ~ModalAnswer() override { qApp->removeEventFilter(this); }

    bool answered() const { return m_answered; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!m_answered && event->type() == QEvent::Show && dialog != nullptr &&
            dialog->isModal()) {
            m_answered = true;
            qApp->removeEventFilter(this);
            QPointer<QDialog> shown(dialog);
            QMetaObject::invokeMethod(
                this,
                [this, shown] {
                    if (shown) {
                        m_answer(*shown);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void(QDialog&)> m_answer;
    bool m_answered = false;
};
