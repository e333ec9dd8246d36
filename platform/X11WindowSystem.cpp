#include "platform/X11WindowSystem.h"

#include <QString>

// Xlib defines macros such as None and Bool; it comes after every Qt and program header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xlib's default error handler ends the process. A window can vanish between listing it and
// reading its title, so errors inside a listing are counted instead.
int ignoredErrors = 0;
int countError(Display*, XErrorEvent*) {
    ++ignoredErrors;
    return 0;
}

class ErrorTrap {
  public:
    ErrorTrap() : m_previous(XSetErrorHandler(countError)) {}
    ~ErrorTrap() { XSetErrorHandler(m_previous); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    XErrorHandler m_previous;
};

// One property of a window as raw items; empty when the window does not have it.
struct Property {
    Atom type = 0;
    int format = 0;
    QByteArray data;
    unsigned long items = 0;
};

Property readProperty(Display* display, Window window, Atom name, Atom type) {
    Property result;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // A length of 64 Ki 32-bit units covers any title and any client list of a desktop.
    const int status = XGetWindowProperty(display, window, name, 0, 65536, False, type, &actualType,
                                          &actualFormat, &items, &remaining, &data);
    if (status == Success && data != nullptr && actualType != 0) {
        // Xlib hands 32-bit items back as longs.
        const int itemSize = actualFormat == 32 ? int(sizeof(long)) : actualFormat / 8;
        result.type = actualType;
        result.format = actualFormat;
        result.items = items;
        result.data = QByteArray(reinterpret_cast<const char*>(data), int(items) * itemSize);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

}  // namespace

struct X11WindowSystem::Connection {
    Display* display = nullptr;
    Atom clientList = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;

    ~Connection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    QString title(Window window) const {
        const Property netName = readProperty(display, window, netWmName, utf8String);
        if (netName.format == 8 && !netName.data.isEmpty()) {
            return QString::fromUtf8(netName.data);
        }
        XTextProperty text{};
        if (XGetWMName(display, window, &text) == 0 || text.value == nullptr) {
            return {};
        }
        QString result;
        if (text.encoding == XA_STRING) {
            result =
                QString::fromLatin1(reinterpret_cast<const char*>(text.value), int(text.nitems));
        } else {
            char** list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(display, &text, &list, &count) == Success &&
                count > 0 && list != nullptr) {
                result = QString::fromUtf8(list[0]);
            }
            if (list != nullptr) {
                XFreeStringList(list);
            }
        }
        XFree(text.value);
        return result;
    }

    // The window manager's client list, oldest first; empty without an EWMH window manager.
    QList<Window> managedWindows() const {
        const Property list =
            readProperty(display, DefaultRootWindow(display), clientList, XA_WINDOW);
        QList<Window> windows;
        if (list.format != 32) {
            return windows;
        }
        const auto* ids = reinterpret_cast<const long*>(list.data.constData());
        for (unsigned long i = 0; i < list.items; ++i) {
            windows.append(Window(ids[i]));
        }
        return windows;
    }

    // The root window's children, topmost first, as a desktop without a window manager has them.
    QList<Window> rootChildren() const {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        QList<Window> windows;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) ==
            0) {
            return windows;
        }
        for (unsigned int i = count; i > 0; --i) {
            windows.append(children[i - 1]);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return windows;
    }
};

X11WindowSystem::X11WindowSystem(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11WindowSystem::~X11WindowSystem() = default;

TopLevelWindowList X11WindowSystem::topLevelWindows() {
    TopLevelWindowList result;
    if (!m_connection) {
        Display* display =
            XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
        if (display == nullptr) {
            const QByteArray shown = m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName;
            result.error = QStringLiteral("Cannot open the X display \"%1\"")
                               .arg(QString::fromLocal8Bit(shown));
            return result;
        }
        m_connection = std::make_unique<Connection>();
        m_connection->display = display;
        m_connection->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        m_connection->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        m_connection->utf8String = XInternAtom(display, "UTF8_STRING", False);
    }

    const ErrorTrap trap;
    QList<Window> windows = m_connection->managedWindows();
    if (windows.isEmpty()) {
        windows = m_connection->rootChildren();
    }
    for (Window window : windows) {
        result.windows.append({WindowId(window), m_connection->title(window)});
    }
    // Run the queued requests while the trap is still in place.
    XSync(m_connection->display, False);
    return result;
}
