#include "platform/x11/X11WindowSystem.h"

#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/Keystrokes.h"
#include "platform/x11/X11Errors.h"
#include "platform/x11/X11KeySender.h"

#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>

// Xlib defines macros such as None and Bool; it comes after every Qt and program header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nimbrel {

namespace {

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
        result.data = QByteArray(reinterpret_cast<const char*>(data),
                                 qsizetype{static_cast<int>(items)} * itemSize);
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
    Atom activeWindow = 0;
    Atom supportingWmCheck = 0;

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

    // An EWMH window manager is running: it names its check window on the root window.
    bool hasWindowManager() const {
        return readProperty(display, DefaultRootWindow(display), supportingWmCheck, XA_WINDOW)
                   .format == 32;
    }

    Window activeWindowId() const {
        const Property active =
            readProperty(display, DefaultRootWindow(display), activeWindow, XA_WINDOW);
        return active.format == 32 && active.items == 1
                   ? Window(*reinterpret_cast<const long*>(active.data.constData()))
                   : Window(0);
    }

    Window focusedWindow() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }

    // Asks the window manager to activate the window, as a pager would, so that its
    // focus-stealing rules let it through.
    void requestActivation(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    // A window a user can see and choose: mapped, and not a menu or tooltip that bypasses the
    // window manager. Toolkits keep unmapped helpers among the root's children ("Qt Selection
    // Owner for ...", clipboard and input-method windows).
    bool userWindow(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) != 0 &&
               attributes.map_state == IsViewable && attributes.override_redirect == False;
    }

    // The root window's children that a user sees, topmost first, as a desktop without a window
    // manager has them.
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
            if (userWindow(children[i - 1])) {
                windows.append(children[i - 1]);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return windows;
    }
};

namespace {

// How long the window manager gets to carry out an activation.
constexpr std::chrono::milliseconds ActivationTimeout{3000};
constexpr std::chrono::milliseconds ActivationPoll{20};

const QString InvalidCall = QStringLiteral("Invalid procedure call or argument");

}  // namespace

X11WindowSystem::X11WindowSystem(QByteArray displayName, std::chrono::milliseconds settle)
    : m_displayName(std::move(displayName)), m_settle(settle) {}

X11WindowSystem::~X11WindowSystem() = default;

QString X11WindowSystem::openConnection() {
    if (m_connection) {
        return {};
    }
    Display* display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (display == nullptr) {
        const QByteArray shown = m_displayName.isEmpty() ? qgetenv("DISPLAY") : m_displayName;
        return QStringLiteral("Cannot open the X display \"%1\"")
            .arg(QString::fromLocal8Bit(shown));
    }
    installX11ErrorHandler();
    m_connection = std::make_unique<Connection>();
    m_connection->display = display;
    m_connection->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    m_connection->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    m_connection->utf8String = XInternAtom(display, "UTF8_STRING", False);
    m_connection->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    m_connection->supportingWmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return {};
}

X11WindowSystem::Connection& X11WindowSystem::connection() {
    if (const QString error = openConnection(); !error.isEmpty()) {
        throw RuntimeFailure(error);
    }
    return *m_connection;
}

TopLevelWindowList X11WindowSystem::topLevelWindows() {
    TopLevelWindowList result;
    result.error = openConnection();
    if (!result.ok()) {
        return result;
    }
    QList<Window> windows = m_connection->managedWindows();
    if (windows.isEmpty()) {
        windows = m_connection->rootChildren();
    }
    for (Window window : windows) {
        result.windows.append({WindowId(window), m_connection->title(window)});
    }
    return result;
}

void X11WindowSystem::focusWindow(WindowId id) {
    const Connection& x = connection();
    const auto window = Window(id);
    const bool managed = x.hasWindowManager();
    if (managed) {
        x.requestActivation(window);
    } else {
        XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
        XSync(x.display, False);
    }
    const auto active = [&x, window, managed] {
        return (managed ? x.activeWindowId() : x.focusedWindow()) == window;
    };
    // The window manager acts when it gets to the request; the property tells when it has.
    QTimer poll;
    poll.start(ActivationPoll);
    EventWait wait(active);
    wait.wakeOn(&poll, &QTimer::timeout);
    if (!wait.run(QDeadlineTimer(ActivationTimeout))) {
        throw RuntimeFailure(InvalidCall);
    }
}

void X11WindowSystem::raiseWindow(WindowId id) {
    const Connection& x = connection();
    XRaiseWindow(x.display, Window(id));
    XSync(x.display, False);
}

void X11WindowSystem::sendKeys(const QString& keys) {
    const KeystrokeParse parse = parseKeystrokes(keys);
    if (!parse.ok()) {
        throw RuntimeFailure(parse.error);
    }
    if (!m_keys) {
        m_keys = std::make_unique<X11KeySender>(m_displayName);
    }
    // Sending blocks on the X server; our event loop must go on meanwhile, because the program
    // that receives a paste asks us for the clipboard's text.
    std::atomic<bool> done = false;
    QString error;
    const std::unique_ptr<QThread> worker(QThread::create([this, &parse, &error, &done] {
        error = m_keys->send(parse.strokes);
        done = true;
    }));
    EventWait wait([&done] { return done.load(); });
    wait.wakeOn(worker.get(), &QThread::finished);
    worker->start();
    wait.run();
    worker->wait();
    if (!error.isEmpty()) {
        throw RuntimeFailure(error);
    }
    // The keys are in the other program's queue; give it the time to act on them.
    pauseSeconds(std::chrono::duration<double>(m_settle).count());
}

}  // namespace nimbrel
