#include "platform/DesktopSession.h"

namespace nimbrel {

DesktopSession DesktopSession::fromEnvironment(const QProcessEnvironment& environment) {
    DesktopSession session;
    session.wayland = environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                              .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
                      !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    session.x11Display = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    return session;
}

}  // namespace nimbrel
