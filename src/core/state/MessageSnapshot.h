#pragma once

#include "core/state/MessageModel.h"

namespace nimbrel {

// The parts of the message that wrapping it changes (body, To: and the remailer selector), so
// that a wrap that cannot be completed leaves the message as the user had prepared it, ready for
// another try.
class MessageSnapshot {
  public:
    explicit MessageSnapshot(const MessageModel& message)
        : m_body(message.bodyText()), m_to(message.toText()), m_selector(message.selectorText()) {}

    void restore(MessageModel& message) const {
        message.setBodyText(m_body);
        message.setToText(m_to);
        const qsizetype index = message.selectorItems().indexOf(m_selector);
        if (index >= 0) {
            message.selectSelectorItem(int(index));
        }
    }

  private:
    QString m_body;
    QString m_to;
    QString m_selector;
};

}  // namespace nimbrel
