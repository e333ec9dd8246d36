#pragma once

#include "platform/Keystrokes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>

struct xdo;

namespace nimbrel {

// Types keys into whichever window has the focus, through the XTest extension, on a display
// connection of its own. send() blocks until the X server has taken every event, so it runs on
// a worker thread; one send at a time.
class X11KeySender {
  public:
    explicit X11KeySender(QByteArray displayName);
    ~X11KeySender();
    X11KeySender(const X11KeySender&) = delete;
    X11KeySender& operator=(const X11KeySender&) = delete;

    // "" when every key went out, else why not.
    QString send(const QList<KeyStroke>& strokes);

  private:
    QString open();
    void releaseHeldModifiers();

    QByteArray m_displayName;
    std::mutex m_mutex;
    xdo* m_xdo = nullptr;
};

}  // namespace nimbrel
