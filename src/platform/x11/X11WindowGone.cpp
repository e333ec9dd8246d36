#include "platform/x11/X11WindowGone.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QTimer>

namespace nimbrel {

X11WindowGone::X11WindowGone(std::function<void(quintptr)> gone, QObject* parent)
    : QObject(parent), m_gone(std::move(gone)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11WindowGone::~X11WindowGone() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11WindowGone::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent; a destruction is one however it came.
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        const quintptr window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        // Not from inside Qt's event handling: what runs may end the program.
        QTimer::singleShot(0, this, [this, window] { m_gone(window); });
    }
    return false;
}

}  // namespace nimbrel
