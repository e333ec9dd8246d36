#pragma once

#include <QString>
#include <chrono>

namespace nimbrel {

// The system clipboard, text only.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void clear() = 0;
    virtual void setText(const QString& text) = 0;
    // "" when the clipboard holds no text.
    virtual QString text() const = 0;
    // Returns once another program has fetched the text last set (a paste asks the owner for
    // it some time after the keys went out), or after the limit; false then. A clipboard that
    // only lives in memory has nobody to wait for.
    virtual bool waitUntilFetched(std::chrono::milliseconds /*limit*/) { return true; }
};

}  // namespace nimbrel
