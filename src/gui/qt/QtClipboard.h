#pragma once

#include "platform/Clipboard.h"

namespace nimbrel {

// The desktop's clipboard through Qt. Text goes on it with LF line ends, the desktop's
// convention; what is read back is left as the other program put it.
class QtClipboard : public Clipboard {
  public:
    void clear() override;
    void setText(const QString& text) override;
    QString text() const override;
};

}  // namespace nimbrel
