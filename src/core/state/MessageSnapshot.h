#pragma once

#include "core/state/MessageModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace nimbrel {

// The parts of the message that wrapping it changes (body, the header rows such as To: and
// Subject:, and the remailer selector), so that a wrap that cannot be completed leaves the
// message as the user had prepared it, ready for another try.
//
// A body with no character past Latin-1 (most mail) is kept in one byte a character: while a
// long message is wrapped, its snapshot then costs half of what the body itself does.
class MessageSnapshot {
  public:
    explicit MessageSnapshot(const MessageModel& message) : m_selector(message.selectorText()) {
        for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
            m_rows.append(message.headerText(row));
        }
        const QString body = message.bodyText();
        const QStringView units(body);
        if (std::all_of(units.begin(), units.end(), [](QChar c) { return c.unicode() < 0x100; })) {
            m_latin1Body = body.toLatin1();
        } else {
            m_body = body;
        }
    }

    void restore(MessageModel& message) const {
        message.setBodyText(m_latin1Body.isNull() ? m_body : QString::fromLatin1(m_latin1Body));
        for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
            message.setHeaderText(row, m_rows.at(row - 1));
        }
        const qsizetype index = message.selectorItems().indexOf(m_selector);
        if (index >= 0) {
            message.selectSelectorItem(int(index));
        }
    }

  private:
    QString m_body;  // when it is not kept in m_latin1Body
    QByteArray m_latin1Body;
    QStringList m_rows;
    QString m_selector;
};

}  // namespace nimbrel
