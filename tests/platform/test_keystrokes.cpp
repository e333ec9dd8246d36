/*
 * Checks parseKeystrokes(), which turns a compact key notation into a list of strokes with their
 * modifiers. Rows from the data functions pass through the parser; describe() writes accepted
 * strokes as readable text for comparison, while refused strings are judged by error text,
 * position and an empty stroke list. Further cases try the size limits, the case of letters and
 * pseudo-random strings.
 */
#include "platform/Keystrokes.h"

#include <QRandomGenerator>
#include <QTest>

using namespace nimbrel;

namespace {

// Joining with a space stays unambiguous because the space key itself is written as "Space".
QString describe(const KeystrokeParse& parse) {
    QStringList keys;
    for (const KeyStroke& stroke : parse.strokes) {
        keys.append(keyStrokeText(stroke));
    }
    return keys.join(QLatin1Char(' '));
}

}  // namespace

class TestKeystrokes : public QObject {
    Q_OBJECT
  private slots:
    void parsesTheNotation_data();
    void parsesTheNotation();
    void refusesMalformedStrings_data();
    void refusesMalformedStrings();
    void acceptsStringsAtTheBounds();
    void charactersKeepTheirCase();
    void arbitraryInputNeverBreaksTheParser();
};

void TestKeystrokes::parsesTheNotation_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QString>("keys");
    // The strings the hand-over and the Web pages send.
    QTest::newRow("paste") << "^v"
                           << "Ctrl+v";
    QTest::newRow("tab") << "{TAB}"
                         << "Tab";
    QTest::newRow("back tab") << "+{TAB}"
                              << "Shift+Tab";
    QTest::newRow("enter") << "~"
                           << "Enter";
    QTest::newRow("alt letter") << "%s"
                                << "Alt+s";
    // The space is the key that Alt reaches, so the x after it is plain.
    QTest::newRow("window menu, maximise") << "% x"
                                           << "Alt+Space x";
    QTest::newRow("address prompt") << "^l"
                                    << "Ctrl+l";
    // Modifiers combine and reach only the next key, or every key of a group.
    QTest::newRow("two modifiers") << "^+a"
                                   << "Ctrl+Shift+a";
    QTest::newRow("modifier then plain") << "+ab"
                                         << "Shift+a b";
    QTest::newRow("group") << "+(ab)c"
                           << "Shift+a Shift+b c";
    // Ctrl holds for the whole group while the inner Alt reaches only b.
    QTest::newRow("modifier inside a group") << "^(a%b)"
                                             << "Ctrl+a Ctrl+Alt+b";
    // Shift ends with the inner group, but Ctrl from the outer one still applies to b.
    QTest::newRow("nested group") << "^(+(a)b)"
                                  << "Ctrl+Shift+a Ctrl+b";
    QTest::newRow("empty group") << "()x"
                                 << "x";
    // Brace names in any case, short forms, repeats.
    QTest::newRow("lower-case name") << "{tab}{Enter}"
                                     << "Tab Enter";
    QTest::newRow("short forms") << "{BS}{BKSP}{DEL}{ESC}{INS}"
                                 << "Backspace Backspace Delete Escape Insert";
    QTest::newRow("movement") << "{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}{PGUP}{PGDN}"
                              << "Up Down Left Right Home End PageUp PageDown";
    QTest::newRow("function keys") << "{F1}{f12}{F16}"
                                   << "F1 F12 F16";
    QTest::newRow("repeat a name") << "{LEFT 3}"
                                   << "Left Left Left";
    QTest::newRow("repeat a character") << "{h 2}"
                                        << "h h";
    // A count of zero is valid and yields no stroke, rather than an error or a single Tab.
    QTest::newRow("repeat zero times") << "a{TAB 0}b"
                                       << "a b";
    QTest::newRow("modifier with a repeat") << "+{TAB 2}"
                                            << "Shift+Tab Shift+Tab";
    // Braces make the special characters plain.
    QTest::newRow("escaped specials") << "{+}{^}{%}{~}{(}{)}{{}{}}"
                                      << "+ ^ % ~ ( ) { }";
    // The brace right after the opening one is the key, not the end; the count 2 and the real
    // closing brace follow it.
    QTest::newRow("closing brace repeated") << "{} 2}"
                                            << "} }";
    // Here the space is the key itself, not the separator between a name and its count.
    QTest::newRow("braced space") << "{ }"
                                  << "Space";
    QTest::newRow("modified special") << "^{+}"
                                      << "Ctrl++";
    // Everything else is itself.
    QTest::newRow("text") << "Hi, you"
                          << "H i , Space y o u";
    QTest::newRow("brackets") << "[x]"
                              << "[ x ]";
    QTest::newRow("non-ASCII") << QStringLiteral("é€") << QStringLiteral("é €");
    // This character takes two UTF-16 units in the QString but has to come out as one stroke, not
    // as two surrogate halves.
    QTest::newRow("outside the BMP")
        << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    QTest::newRow("empty") << ""
                           << "";
}

void TestKeystrokes::parsesTheNotation() {
    QFETCH(QString, notation);
    QFETCH(QString, keys);
    const KeystrokeParse parse = parseKeystrokes(notation);
    QVERIFY2(parse.ok(), qPrintable(parse.error));
    QCOMPARE(describe(parse), keys);
}

void TestKeystrokes::refusesMalformedStrings_data() {
    QTest::addColumn<QString>("notation");
    // Positions are zero-based indexes into the notation. A fault inside braces is reported at the
    // opening brace, as in "x{TAB" at 1; a string that ends too early inside a group or after a
    // modifier is reported at its length, as in "ab^" at 3.
    QTest::addColumn<int>("position");
    QTest::newRow("modifier at the end") << "ab^" << 3;
    QTest::newRow("modifier before a closing parenthesis") << "(a^)" << 3;
    QTest::newRow("unclosed group") << "+(ab" << 4;
    QTest::newRow("stray closing parenthesis") << "a)" << 1;
    QTest::newRow("unclosed brace") << "x{TAB" << 1;
    QTest::newRow("lone opening brace") << "{" << 0;
    QTest::newRow("empty braces") << "{}" << 0;
    QTest::newRow("stray closing brace") << "a}" << 1;
    QTest::newRow("unknown name") << "{TABB}" << 0;
    QTest::newRow("no F0") << "{F0}" << 0;
    QTest::newRow("no F17") << "{F17}" << 0;
    // A general number conversion would take "+1" as 1 and let this pass as F1.
    QTest::newRow("no signed F-number") << "{F+1}" << 0;
    QTest::newRow("negative repeat") << "{TAB -1}" << 0;
    QTest::newRow("repeat too large") << "{a 10000}" << 0;
    // The count has 20 digits and does not fit in 64 bits, so it must be refused rather than wrap
    // to a small number.
    QTest::newRow("huge repeat") << "{a 99999999999999999999}" << 0;
    // Bounded so that no string can exhaust the stack or the memory.
    QTest::newRow("groups nested too deep")
        << QString(MaxGroupDepth + 1, u'(') + u'a' + QString(MaxGroupDepth + 1, u')')
        << MaxGroupDepth;
    // The position is that of the first parenthesis beyond the limit, so parsing stops there
    // instead of reading to the end.
    QTest::newRow("300,000 open groups") << QString(300000, u'(') << MaxGroupDepth;
    // "{a 9999}" is 8 characters long and yields 9999 strokes. The first fullRepeats copies still
    // fit, so the fault lies at the opening brace of the next one, at index fullRepeats * 8.
    const int fullRepeats = int(MaxKeyStrokes / MaxKeyRepeat);
    QTest::newRow("too many keys in all")
        << QStringLiteral("{a 9999}").repeated(20000) << fullRepeats * 8;
}

// The bounds themselves are still allowed.
void TestKeystrokes::acceptsStringsAtTheBounds() {
    const QString deepest =
        QString(MaxGroupDepth, u'(') + QStringLiteral("^a") + QString(MaxGroupDepth, u')');
    QCOMPARE(parseKeystrokes(deepest).strokes.size(), 1);
    // Full repeats alone stop short of the limit; the remainder, sent as b, fills it exactly. It
    // must not be zero, or the last stroke would be an a and the final check would fail.
    const qsizetype rest = MaxKeyStrokes % MaxKeyRepeat;
    const QString most = QStringLiteral("{a 9999}").repeated(MaxKeyStrokes / MaxKeyRepeat) +
                         QStringLiteral("{b %1}").arg(rest);
    const KeystrokeParse parse = parseKeystrokes(most);
    QVERIFY2(parse.ok(), qPrintable(parse.error));
    QCOMPARE(parse.strokes.size(), MaxKeyStrokes);
    QCOMPARE(parse.strokes.last().character, U'b');
}

void TestKeystrokes::refusesMalformedStrings() {
    QFETCH(QString, notation);
    QFETCH(int, position);
    const KeystrokeParse parse = parseKeystrokes(notation);
    QVERIFY(!parse.ok());
    // The message is the same for the different faults, so only the position tells them apart.
    QCOMPARE(parse.error, QStringLiteral("Invalid procedure call or argument"));
    QCOMPARE(parse.errorPosition, position);
    // Nothing of a malformed string is sent, not even the keys before the fault.
    QVERIFY(parse.strokes.isEmpty());
}

void TestKeystrokes::charactersKeepTheirCase() {
    const KeystrokeParse parse = parseKeystrokes(QStringLiteral("^V"));
    QCOMPARE(parse.strokes.size(), 1);
    const KeyStroke& stroke = parse.strokes.front();
    QCOMPARE(stroke.key, NamedKey::Character);
    QCOMPARE(stroke.character, U'V');
    // A capital letter does not imply Shift: the stroke carries 'V' and Ctrl alone.
    QVERIFY(stroke.control && !stroke.shift && !stroke.alt);
}

// Strings built from the notation's own characters, most of them malformed.
void TestKeystrokes::arbitraryInputNeverBreaksTheParser() {
    // The letters and digits allow valid pieces such as {BS}, {F1} or {a 9} to turn up among the
    // malformed ones.
    const QString alphabet = QStringLiteral("+^%~(){}[] aT1 9BSF");
    // The fixed seed gives the same strings on each run, so a failing notation can be reproduced.
    QRandomGenerator random(20240517);
    for (int i = 0; i < 20000; ++i) {
        QString notation;
        const int length = random.bounded(12);
        for (int c = 0; c < length; ++c) {
            notation += alphabet.at(random.bounded(alphabet.size()));
        }
        const KeystrokeParse parse = parseKeystrokes(notation);
        if (parse.ok()) {
            QVERIFY2(parse.errorPosition == -1, qPrintable(notation));
        } else {
            QVERIFY2(parse.strokes.isEmpty(), qPrintable(notation));
            // The upper bound is inclusive because a string that ends too early is reported at its
            // length, one past the last character.
            QVERIFY2(parse.errorPosition >= 0 && parse.errorPosition <= notation.size(),
                     qPrintable(notation));
        }
    }
}

QTEST_GUILESS_MAIN(TestKeystrokes)
#include "test_keystrokes.moc"
