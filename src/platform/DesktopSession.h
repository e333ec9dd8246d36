#pragma once

#include <QProcessEnvironment>

namespace nimbrel {

// The kind of desktop session the program was started in, as its environment tells it.
struct DesktopSession {
    bool wayland = false;  // XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set
    // DISPLAY is set (on Wayland too, when XWayland runs). An X11 session unless told otherwise.
    bool x11Display = true;

    // Another program's window can be typed into only on an X11 display outside a Wayland
    // session: native Wayland windows are not in the X11 window list and take no synthetic keys.
    bool typesIntoWindows() const { return x11Display && !wayland; }

    static DesktopSession fromEnvironment(const QProcessEnvironment& environment);
};

}  // namespace nimbrel
