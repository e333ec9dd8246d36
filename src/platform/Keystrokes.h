#pragma once

#include <QList>
#include <QString>

namespace nimbrel {

// Keystroke strings as the user writes them in the transfer script and the Web settings:
//   ^ Ctrl, % Alt, + Shift for the next key, or for every key of a group in parentheses: "+(ab)"
//   ~ Enter
//   {NAME} a named key ({TAB}, {ENTER}, {ESC}, {BS}, {DEL}, {LEFT}, {PGDN}, {F1} .. {F16}, ...),
//          names in any case; {NAME N} presses it N times
//   {c}    the character c itself, for the characters above: {+} {^} {%} {~} {(} {)} {{} {}}
// Every other character stands for itself.

enum class NamedKey {
    Character,  // not a named key: KeyStroke::character is typed
    Backspace,
    Break,
    CapsLock,
    Clear,
    Delete,
    Down,
    End,
    Enter,
    Escape,
    Help,
    Home,
    Insert,
    Left,
    NumLock,
    PageDown,
    PageUp,
    PrintScreen,
    Right,
    ScrollLock,
    Tab,
    Up,
    F1,  // F2 .. F16 follow in order
    F16 = F1 + 15,
};

// One key press with the modifiers held down during it.
struct KeyStroke {
    NamedKey key = NamedKey::Character;
    char32_t character = 0;  // when key is NamedKey::Character
    bool shift = false;
    bool control = false;
    bool alt = false;

    bool operator==(const KeyStroke&) const = default;
};

struct KeystrokeParse {
    QList<KeyStroke> strokes;
    QString error;                 // "" when the whole string was understood
    qsizetype errorPosition = -1;  // where the fault was found, in characters
    bool ok() const { return error.isEmpty(); }
};

// Repeat counts above this are refused: such a string is a typing slip, not a request.
inline constexpr int MaxKeyRepeat = 9999;
// Groups nested deeper, or strings of more keys in all, are malformed too: no script needs
// them, and unbounded they would exhaust the stack or the memory.
inline constexpr int MaxGroupDepth = 32;
inline constexpr qsizetype MaxKeyStrokes = 100000;

// The keys of a keystroke string, or why it is malformed (then strokes is empty).
KeystrokeParse parseKeystrokes(const QString& notation);

// A readable name: "Ctrl+v", "Shift+Tab", "Alt+Space", "Enter", "F5", "a".
QString keyStrokeText(const KeyStroke& stroke);

// The name of a named key as written here ("Tab", "PageDown", "F12").
QString namedKeyText(NamedKey key);

}  // namespace nimbrel
