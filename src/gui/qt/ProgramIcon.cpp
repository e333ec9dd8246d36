#include "gui/qt/ProgramIcon.h"

namespace nimbrel {

QIcon programIcon() {
    QIcon icon;
    // Title bars and task lists draw it at 64 pixels at most. On X11 every size offered is
    // decoded and handed to the window manager when the window is shown; the larger ones come
    // from the installed icon theme, which the desktop entry names.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/nimbrel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace nimbrel
