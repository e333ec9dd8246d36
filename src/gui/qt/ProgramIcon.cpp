/*
 * Collects one PNG resource per size into a single icon; size 16 loads :/icons/nimbrel-16.png.
 */
#include "gui/qt/ProgramIcon.h"

namespace nimbrel {

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/nimbrel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace nimbrel
