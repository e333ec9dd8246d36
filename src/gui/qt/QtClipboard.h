#pragma once

#include "platform/Clipboard.h"

#include <memory>

namespace nimbrel {

// The desktop's clipboard through Qt. Text goes on it with LF line ends, the desktop's
// convention; what is read back is left as the other program put it.
class QtClipboard : public Clipboard {
  public:
    void clear() override;
    void setText(const QString& text) override;
    QString text() const override;
    bool waitUntilFetched(std::chrono::milliseconds limit) override;

  private:
    // Set by the text last put on the clipboard once another program has fetched it.
    std::shared_ptr<bool> m_fetched;
};

}  // namespace nimbrel
