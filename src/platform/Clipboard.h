#pragma once

#include <QString>

namespace nimbrel {

// The system clipboard, text only.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void clear() = 0;
    virtual void setText(const QString& text) = 0;
    // "" when the clipboard holds no text.
    virtual QString text() const = 0;
};

// A clipboard that lives in memory, for tests and for running without a display.
class MemoryClipboard : public Clipboard {
  public:
    void clear() override { m_text.clear(); }
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

  private:
    QString m_text;
};

}  // namespace nimbrel
