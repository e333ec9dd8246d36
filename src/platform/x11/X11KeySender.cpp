#include "platform/x11/X11KeySender.h"

#include "platform/x11/X11Errors.h"

// Xlib defines macros such as None and Bool; it comes after every Qt and program header.
extern "C" {
#include <xdo.h>
}

#include <cstdlib>

namespace nimbrel {

namespace {

// The pause between two keys; programs that read the keyboard slowly lose keys without it.
constexpr useconds_t KeyDelayMicroseconds = 12000;

QByteArray namedKeySym(NamedKey key) {
    if (key >= NamedKey::F1 && key <= NamedKey::F16) {
        return "F" + QByteArray::number(int(key) - int(NamedKey::F1) + 1);
    }
    switch (key) {
        case NamedKey::Backspace:
            return "BackSpace";
        case NamedKey::Break:
            return "Break";
        case NamedKey::CapsLock:
            return "Caps_Lock";
        case NamedKey::Clear:
            return "Clear";
        case NamedKey::Delete:
            return "Delete";
        case NamedKey::Down:
            return "Down";
        case NamedKey::End:
            return "End";
        case NamedKey::Enter:
            return "Return";
        case NamedKey::Escape:
            return "Escape";
        case NamedKey::Help:
            return "Help";
        case NamedKey::Home:
            return "Home";
        case NamedKey::Insert:
            return "Insert";
        case NamedKey::Left:
            return "Left";
        case NamedKey::NumLock:
            return "Num_Lock";
        case NamedKey::PageDown:
            return "Next";
        case NamedKey::PageUp:
            return "Prior";
        case NamedKey::PrintScreen:
            return "Print";
        case NamedKey::Right:
            return "Right";
        case NamedKey::ScrollLock:
            return "Scroll_Lock";
        case NamedKey::Tab:
            return "Tab";
        case NamedKey::Up:
            return "Up";
        default:
            return {};
    }
}

// The keysym name of a character: Latin-1 keysyms equal the character's code, the rest of
// Unicode is written "U" + hex code.
QByteArray characterKeySym(char32_t character) {
    switch (character) {
        case U'\b':
            return "BackSpace";
        case U'\t':
            return "Tab";
        case U'\n':
        case U'\r':
            return "Return";
        case U'\x1b':
            return "Escape";
        default:
            break;
    }
    if ((character > 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff)) {
        if (const char* name = XKeysymToString(KeySym(character)); name != nullptr) {
            return name;
        }
    }
    if (character == U' ') {
        return "space";
    }
    return "U" + QByteArray::number(uint(character), 16).toUpper();
}

// Modifiers + key as one xdo key sequence, "Control_L+Shift_L+Tab".
QByteArray keySequence(const KeyStroke& stroke) {
    QByteArray sequence;
    if (stroke.control) {
        sequence += "Control_L+";
    }
    if (stroke.alt) {
        sequence += "Alt_L+";
    }
    if (stroke.shift) {
        sequence += "Shift_L+";
    }
    return sequence + (stroke.key == NamedKey::Character ? characterKeySym(stroke.character)
                                                         : namedKeySym(stroke.key));
}

// A key typed as text: a printable character without modifiers. Typing picks the shift level
// and maps characters the keyboard lacks.
bool typedAsText(const KeyStroke& stroke) {
    return stroke.key == NamedKey::Character && !stroke.shift && !stroke.control && !stroke.alt &&
           stroke.character >= 0x20 && stroke.character != 0x7f;
}

}  // namespace

X11KeySender::X11KeySender(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11KeySender::~X11KeySender() {
    if (m_xdo != nullptr) {
        xdo_free(m_xdo);
    }
}

QString X11KeySender::open() {
    if (m_xdo != nullptr) {
        return {};
    }
    m_xdo = xdo_new(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (m_xdo == nullptr) {
        return QStringLiteral("Cannot open the X display for keystrokes");
    }
    installX11ErrorHandler();
    return {};
}

// A command chosen with a shortcut (Ctrl+T) may start while Ctrl is still down, which would
// turn every key sent into a Ctrl key. The held modifiers are released first and not pressed
// again afterwards, so none is left stuck once the user lets go.
void X11KeySender::releaseHeldModifiers() {
    charcodemap_t* held = nullptr;
    int count = 0;
    if (xdo_get_active_modifiers(m_xdo, &held, &count) == 0 && count > 0) {
        xdo_clear_active_modifiers(m_xdo, CURRENTWINDOW, held, count);
    }
    std::free(held);
}

QString X11KeySender::send(const QList<KeyStroke>& strokes) {
    const std::lock_guard lock(m_mutex);
    if (QString error = open(); !error.isEmpty()) {
        return error;
    }
    releaseHeldModifiers();
    for (qsizetype i = 0; i < strokes.size();) {
        int status = 0;
        if (typedAsText(strokes.at(i))) {
            QList<uint> text;
            for (; i < strokes.size() && typedAsText(strokes.at(i)); ++i) {
                text.append(strokes.at(i).character);
            }
            const QByteArray utf8 =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()), text.size())
                    .toUtf8();
            status =
                xdo_enter_text_window(m_xdo, CURRENTWINDOW, utf8.constData(), KeyDelayMicroseconds);
        } else {
            const QByteArray sequence = keySequence(strokes.at(i));
            status = xdo_send_keysequence_window(m_xdo, CURRENTWINDOW, sequence.constData(),
                                                 KeyDelayMicroseconds);
            ++i;
        }
        if (status != 0) {
            return QStringLiteral("The X server did not take the keystrokes");
        }
    }
    // Every event has reached the server and gone to the focused window's queue.
    XSync(m_xdo->xdpy, False);
    return {};
}

}  // namespace nimbrel
