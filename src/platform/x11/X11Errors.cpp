/*
 * Swaps Xlib's process-wide error handler for a no-op, once even when two threads open displays
 * together.
 */
#include "platform/x11/X11Errors.h"

#include <mutex>

#include <X11/Xlib.h>

namespace nimbrel {

namespace {

int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

void installX11ErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(ignoreError); });
}

}  // namespace nimbrel
