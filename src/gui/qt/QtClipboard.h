#pragma once

#include "platform/Clipboard.h"

// The desktop's clipboard through Qt.
class QtClipboard : public Clipboard {
  public:
    void clear() override;
    void setText(const QString& text) override;
    QString text() const override;
};
