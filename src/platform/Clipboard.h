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

}  // namespace nimbrel
