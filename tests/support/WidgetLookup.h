#pragma once

#include <QByteArray>
#include <QWidget>

namespace nimbrel {

// The child control of that name; ends the test run when the window has none, so a missing or
// misnamed control fails loudly instead of crashing on a null pointer.
template <typename Widget>
Widget* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("%s has no control named %s", qPrintable(window.objectName()), name);
    }
    return found;
}

}  // namespace nimbrel
