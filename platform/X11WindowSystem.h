#pragma once

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <memory>

// Top-level windows of an X11 display. With a window manager the list is its EWMH client
// list (_NET_CLIENT_LIST, titles from _NET_WM_NAME); without one, the children of the root
// window with their WM_NAME. The display connection opens on first use and stays open.
class X11WindowSystem : public WindowSystem {
  public:
    // displayName "" means the DISPLAY environment variable.
    explicit X11WindowSystem(QByteArray displayName = QByteArray());
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    TopLevelWindowList topLevelWindows() override;

  private:
    struct Connection;
    QByteArray m_displayName;
    std::unique_ptr<Connection> m_connection;
};
