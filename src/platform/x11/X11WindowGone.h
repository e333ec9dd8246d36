#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

namespace nimbrel {

// Tells when an X11 window of this program is destroyed by someone else: a window manager's
// forced close, `xdotool windowclose`, a crashed compositor. Qt hears of it only as the
// window's destruction, never as a close, so nothing else in the program would notice that
// its window is gone. Installed as a native event filter; it only looks, and lets every event
// on to Qt.
class X11WindowGone : public QObject, public QAbstractNativeEventFilter {
  public:
    // gone runs once the event loop has finished with the event, with the destroyed window.
    explicit X11WindowGone(std::function<void(quintptr window)> gone, QObject* parent = nullptr);
    ~X11WindowGone() override;
    X11WindowGone(const X11WindowGone&) = delete;
    X11WindowGone& operator=(const X11WindowGone&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::function<void(quintptr)> m_gone;
};

}  // namespace nimbrel
