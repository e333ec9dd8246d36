#pragma once

#include "platform/Clipboard.h"

namespace nimbrel {

// A clipboard that lives in memory: for tests, and for runs without a desktop session.
class MemoryClipboard : public Clipboard {
  public:
    void clear() override { m_text.clear(); }
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

  private:
    QString m_text;
};

}  // namespace nimbrel
