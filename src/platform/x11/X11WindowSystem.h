#pragma once

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <chrono>
#include <memory>

namespace nimbrel {

class X11KeySender;

// Top-level windows of an X11 display. With a window manager the list is its EWMH client
// list (_NET_CLIENT_LIST, titles from _NET_WM_NAME); without one, the children of the root
// window with their WM_NAME. Activation goes through the window manager (_NET_ACTIVE_WINDOW)
// when there is one, else the focus is set directly; keys go through XTest to the focused
// window. The display connection opens on first use and stays open.
class X11WindowSystem : public WindowSystem {
  public:
    // After each keystroke string our event loop runs this long before the next step, so the
    // other program can act on the keys (a paste fetches the clipboard from us).
    static constexpr std::chrono::milliseconds DefaultSettle{100};

    // displayName "" means the DISPLAY environment variable.
    explicit X11WindowSystem(QByteArray displayName = QByteArray(),
                             std::chrono::milliseconds settle = DefaultSettle);
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    TopLevelWindowList topLevelWindows() override;
    void focusWindow(WindowId id) override;
    void raiseWindow(WindowId id) override;
    void sendKeys(const QString& keys) override;

  private:
    struct Connection;
    QString openConnection();  // "" or why the display cannot be opened
    Connection& connection();  // throws RuntimeFailure

    QByteArray m_displayName;
    std::chrono::milliseconds m_settle;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<X11KeySender> m_keys;
};

}  // namespace nimbrel
