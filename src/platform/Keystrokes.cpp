/*
 * Translates a key notation such as "+(ab){LEFT 3}" into a list of keystrokes, and keystrokes back
 * into readable names. A Parser walks the text once: parseSequence() handles modifiers and groups
 * and calls itself for nested ones, parseKey() adds the strokes, and parseBraces() reads the names
 * and repeat counts. They share the position and the result, and the first error recorded there
 * stops them all. The way back uses a table of its own, because several brace names can stand for
 * one key.
 */
#include "platform/Keystrokes.h"

#include <string>
#include <utility>

namespace nimbrel {

namespace {

struct KeyName {
    const char* name;
    NamedKey key;
};

// The brace names, with their short forms.
constexpr KeyName BraceNames[] = {
    {"BACKSPACE", NamedKey::Backspace},
    {"BS", NamedKey::Backspace},
    {"BKSP", NamedKey::Backspace},
    {"BREAK", NamedKey::Break},
    {"CAPSLOCK", NamedKey::CapsLock},
    {"CLEAR", NamedKey::Clear},
    {"DELETE", NamedKey::Delete},
    {"DEL", NamedKey::Delete},
    {"DOWN", NamedKey::Down},
    {"END", NamedKey::End},
    {"ENTER", NamedKey::Enter},
    {"ESCAPE", NamedKey::Escape},
    {"ESC", NamedKey::Escape},
    {"HELP", NamedKey::Help},
    {"HOME", NamedKey::Home},
    {"INSERT", NamedKey::Insert},
    {"INS", NamedKey::Insert},
    {"LEFT", NamedKey::Left},
    {"NUMLOCK", NamedKey::NumLock},
    {"PGDN", NamedKey::PageDown},
    {"PGUP", NamedKey::PageUp},
    {"PRTSC", NamedKey::PrintScreen},
    {"RIGHT", NamedKey::Right},
    {"SCROLLLOCK", NamedKey::ScrollLock},
    {"TAB", NamedKey::Tab},
    {"UP", NamedKey::Up},
};

// One display text per key; F1 to F16 are missing here because namedKeyText() computes theirs.
constexpr std::pair<NamedKey, const char*> KeyTexts[] = {
    {NamedKey::Backspace, "Backspace"},
    {NamedKey::Break, "Break"},
    {NamedKey::CapsLock, "CapsLock"},
    {NamedKey::Clear, "Clear"},
    {NamedKey::Delete, "Delete"},
    {NamedKey::Down, "Down"},
    {NamedKey::End, "End"},
    {NamedKey::Enter, "Enter"},
    {NamedKey::Escape, "Escape"},
    {NamedKey::Help, "Help"},
    {NamedKey::Home, "Home"},
    {NamedKey::Insert, "Insert"},
    {NamedKey::Left, "Left"},
    {NamedKey::NumLock, "NumLock"},
    {NamedKey::PageDown, "PageDown"},
    {NamedKey::PageUp, "PageUp"},
    {NamedKey::PrintScreen, "PrintScreen"},
    {NamedKey::Right, "Right"},
    {NamedKey::ScrollLock, "ScrollLock"},
    {NamedKey::Tab, "Tab"},
    {NamedKey::Up, "Up"},
};

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;

    bool any() const { return shift || control || alt; }
    Modifiers operator|(const Modifiers& other) const {
        return {shift || other.shift, control || other.control, alt || other.alt};
    }
};

bool isAsciiNumber(const QString& text) {
    // Starts false for an empty text, which is therefore no number.
    bool digits = !text.isEmpty();
    for (const QChar c : text) {
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    return digits;
}

// The named key a brace name stands for; Character when there is none.
NamedKey lookUpName(const QString& name) {
    const QString upper = name.toUpper();
    for (const KeyName& entry : BraceNames) {
        if (upper == QLatin1String(entry.name)) {
            return entry.key;
        }
    }
    // F1 to F16 are computed: "F12" gives F1 + 12 - 1. This needs their enum values to be
    // consecutive. "F01" is refused by the test for a leading zero, and "F17" falls through to
    // Character.
    if (upper.size() >= 2 && upper.size() <= 3 && upper.front() == QLatin1Char('F') &&
        isAsciiNumber(upper.mid(1)) && upper.at(1) != QLatin1Char('0')) {
        const int number = upper.mid(1).toInt();
        if (number <= 16) {
            return NamedKey(int(NamedKey::F1) + number - 1);
        }
    }
    return NamedKey::Character;
}

// Good for one run(), since the position and the result are not reset. The text is held as UTF-32,
// so a character outside the basic plane is one key, and error positions count code points, not
// QString units.
class Parser {
  public:
    explicit Parser(const QString& notation) : m_text(notation.toStdU32String()) {}

    KeystrokeParse run() {
        parseSequence({}, false);
        // All or nothing: strokes parsed before the error are not handed out.
        if (!m_result.ok()) {
            m_result.strokes.clear();
        }
        return m_result;
    }

  private:
    bool failed() const { return !m_result.ok(); }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void fail(std::size_t position) {
        // The first error stays, so callers further out may call this again while they unwind.
        if (!failed()) {
            m_result.error = QStringLiteral("Invalid procedure call or argument");
            m_result.errorPosition = qsizetype(position);
        }
    }

    // Keys up to the end, or up to the ")" that closes a group.
    void parseSequence(const Modifiers held, const bool inGroup) {
        // Modifiers read but not yet used. They apply to the next key or group alone: in "+ab"
        // just the a is shifted.
        Modifiers pending;
        while (!atEnd() && !failed()) {
            const char32_t c = m_text.at(m_pos);
            if (c == U'+' || c == U'^' || c == U'%') {
                pending.shift = pending.shift || c == U'+';
                pending.control = pending.control || c == U'^';
                pending.alt = pending.alt || c == U'%';
                ++m_pos;
            } else if (c == U'(') {
                // Bounds the recursion, so that a long row of "(" cannot exhaust the stack.
                if (m_depth == MaxGroupDepth) {
                    fail(m_pos);
                    return;
                }
                ++m_pos;
                ++m_depth;
                // The group inherits what is held around it: in "+(a^b)" the a gets Shift and the
                // b gets Shift and Ctrl.
                parseSequence(held | pending, true);
                --m_depth;
                pending = {};
            } else if (c == U')') {
                // Refuses a ")" that closes nothing, and a modifier with no key after it, as in
                // "(+)".
                if (!inGroup || pending.any()) {
                    fail(m_pos);
                    return;
                }
                ++m_pos;
                return;
            } else {
                parseKey(held | pending);
                pending = {};
            }
        }
        // The text ended inside a group or after a bare modifier. A failure further in also passes
        // here, and fail() then keeps its position.
        if (inGroup || pending.any()) {
            fail(m_pos);
        }
    }

    void parseKey(const Modifiers modifiers) {
        KeyStroke stroke;
        stroke.shift = modifiers.shift;
        stroke.control = modifiers.control;
        stroke.alt = modifiers.alt;
        int repeat = 1;
        const std::size_t start = m_pos;
        const char32_t c = m_text.at(m_pos);
        if (c == U'~') {
            stroke.key = NamedKey::Enter;
            ++m_pos;
        } else if (c == U'}') {
            // A closing brace on its own is an error; as a key it has to be written "{}}".
            fail(m_pos);
            return;
        } else if (c == U'{') {
            if (!parseBraces(stroke, repeat)) {
                return;
            }
        } else {
            stroke.character = c;
            ++m_pos;
        }
        // Checked before the insertion, so the list never grows past the limit, even for a large
        // repeat count. The error points at the start of the key, as m_pos is already behind it.
        if (m_result.strokes.size() + repeat > MaxKeyStrokes) {
            fail(start);
            return;
        }
        m_result.strokes.insert(m_result.strokes.size(), repeat, stroke);
    }

    // "{NAME}" or "{NAME N}"; the closing brace is looked for from the second character on,
    // so that "{}}" is the brace itself.
    bool parseBraces(KeyStroke& stroke, int& repeat) {
        const std::size_t open = m_pos;
        // In "{}}" the search starts at the third character and finds the closing brace there,
        // which leaves "}" as the name. "{}" has no third character and fails.
        const std::size_t close =
            open + 1 < m_text.size() ? m_text.find(U'}', open + 2) : std::u32string::npos;
        if (close == std::u32string::npos) {
            fail(open);
            return false;
        }
        QString name = QString::fromStdU32String(m_text.substr(open + 1, close - open - 1));
        m_pos = close + 1;

        const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
        // A blank counts as separator only with text on both sides, so "{ }" remains the blank
        // key.
        if (space > 0 && space + 1 < name.size()) {
            const QString count = name.mid(space + 1);
            if (isAsciiNumber(count)) {
                // Longer counts go straight over the limit, because toInt() gives 0 on overflow
                // and would pass the test below. A count of 0 is accepted and adds no strokes.
                repeat = count.size() > 4 ? MaxKeyRepeat + 1 : count.toInt();
                if (repeat > MaxKeyRepeat) {
                    fail(open);
                    return false;
                }
                name.truncate(space);
            }
        }

        const QList<uint> characters = name.toUcs4();
        // A single character stands for itself, which is how the signs with a meaning of their own
        // are typed: "{+}" is a plus, "{~}" a tilde. Code points are counted, so a surrogate pair
        // is one character too.
        if (characters.size() == 1) {
            stroke.character = char32_t(characters.front());
            return true;
        }
        stroke.key = lookUpName(name);
        // Character is the "not found" answer of lookUpName().
        if (stroke.key == NamedKey::Character) {
            fail(open);
            return false;
        }
        return true;
    }

    std::u32string m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;  // groups open around the current position
    KeystrokeParse m_result;
};

}  // namespace

KeystrokeParse parseKeystrokes(const QString& notation) {
    return Parser(notation).run();
}

QString namedKeyText(NamedKey key) {
    if (key >= NamedKey::F1 && key <= NamedKey::F16) {
        return QStringLiteral("F%1").arg(int(key) - int(NamedKey::F1) + 1);
    }
    for (const auto& [named, text] : KeyTexts) {
        if (named == key) {
            return QLatin1String(text);
        }
    }
    // Character has no name of its own; keyStrokeText() handles it before calling here.
    return {};
}

// Puts the modifiers in a fixed order, whatever order the notation had: "+^{PGUP}" reads
// "Ctrl+Shift+PageUp".
QString keyStrokeText(const KeyStroke& stroke) {
    QString text;
    if (stroke.control) {
        text += QLatin1String("Ctrl+");
    }
    if (stroke.alt) {
        text += QLatin1String("Alt+");
    }
    if (stroke.shift) {
        text += QLatin1String("Shift+");
    }
    if (stroke.key != NamedKey::Character) {
        return text + namedKeyText(stroke.key);
    }
    // Spelled out, since a blank at the end of the text would not be seen.
    if (stroke.character == U' ') {
        return text + QLatin1String("Space");
    }
    const char32_t character = stroke.character;
    return text + QString::fromUcs4(&character, 1);
}

}  // namespace nimbrel
