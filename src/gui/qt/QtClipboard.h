#pragma once

#include "platform/Clipboard.h"

namespace nimbrel {

// The desktop's clipboard through Qt.
class QtClipboard : public Clipboard {
  public:
    void clear() override;
    void setText(const QString& text) override;
    QString text() const override;
};

}  // namespace nimbrel
