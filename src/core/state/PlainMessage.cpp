/*
 * Holds a complete message in memory, for code that works through MessageModel without a window.
 * The constructor takes the menu item states from the menu design; after that the setters change
 * only this object's own containers. Header access goes through row() and menu access through
 * item(), which turn a number or a name into the stored record. The body functions share m_body,
 * m_caret and m_selectionLength, and keep the caret between 0 and the body's length and the
 * selection, which runs forward from the caret, inside the body.
 */
#include "core/state/PlainMessage.h"

#include "core/state/MenuTable.h"

namespace nimbrel {

PlainMessage::PlainMessage() {
    const std::array<const char*, HeaderRowCount> captions = {
        "To:", "Subject:", "CC:", "BCC:", "none", "none"};
    for (int i = 0; i < HeaderRowCount; ++i) {
        m_rows.at(static_cast<std::size_t>(i)).caption = QLatin1String(captions.at(i));
    }
    // Menus and separators are entered as well as items, since the loop does not look at the kind.
    // The name is the only key, so a name that came twice would keep the later entry's state.
    for (const MenuItemDesign& d : mainMenuDesign()) {
        m_items.insert(d.name, {d.checked, d.enabled, d.visible, d.caption});
    }
}

// Rows count from 1 and the array from 0: row 1 (To:) is element 0, row 6 is element 5.
PlainMessage::Row& PlainMessage::row(int number) {
    Q_ASSERT(number >= 1 && number <= HeaderRowCount);
    return m_rows.at(static_cast<std::size_t>(number - 1));
}

const PlainMessage::Row& PlainMessage::row(int number) const {
    Q_ASSERT(number >= 1 && number <= HeaderRowCount);
    return m_rows.at(static_cast<std::size_t>(number - 1));
}

QString PlainMessage::headerCaption(int r) const {
    return row(r).caption;
}
void PlainMessage::setHeaderCaption(int r, const QString& caption) {
    row(r).caption = caption;
}
QString PlainMessage::headerText(int r) const {
    return row(r).text;
}
void PlainMessage::setHeaderText(int r, const QString& text) {
    row(r).text = text;
}
bool PlainMessage::headerVisible(int r) const {
    return row(r).visible;
}
void PlainMessage::setHeaderVisible(int r, bool visible) {
    row(r).visible = visible;
}
void PlainMessage::addAddressBookItem(const QString& address) {
    m_addressBook.append(address);
}
QStringList PlainMessage::addressBookItems() const {
    return m_addressBook;
}

// The old caret and selection could lie past the end of the new text, so neither is carried over.
void PlainMessage::setBodyText(const QString& text) {
    m_body = text;
    m_caret = 0;
    m_selectionLength = 0;
}

// A position outside the body goes to its nearer end: with 10 characters, 25 becomes 10 and -3
// becomes 0. The selection is measured from the caret and would cover other characters after a
// move, so it is dropped.
void PlainMessage::setCaretPosition(int position) {
    m_caret = std::clamp(position, 0, static_cast<int>(m_body.size()));
    m_selectionLength = 0;
}

// The upper limit is what is left behind the caret: with 10 characters and the caret at 7, a
// length of 5 becomes 3. It cannot be negative, as std::clamp requires, because the caret never
// passes the end.
void PlainMessage::selectFromCaret(int length) {
    m_selectionLength = std::clamp(length, 0, static_cast<int>(m_body.size()) - m_caret);
}

void PlainMessage::insertAtCaret(const QString& text) {
    // Room for the few lines the chain builder inserts next, so that each does not move a long
    // body again; a body that must grow grows by that, not by half as much again, which for a
    // long body would be megabytes held for nothing.
    constexpr qsizetype InsertRoom = 4096;
    // The length after the edit: a body of 100 with 10 selected and 25 inserted needs 115.
    const qsizetype size = m_body.size() - m_selectionLength + text.size();
    if (m_body.isDetached()) {
        if (m_body.capacity() < size) {
            m_body.reserve(size + InsertRoom);  // in place where the allocator can
        }
        m_body.replace(m_caret, m_selectionLength, text);
    } else {
        // Shared with a copy someone keeps: one new body, made at its final size.
        QString body;
        body.reserve(size + InsertRoom);
        // The old body is read in two pieces around the selection and must stay in place until the
        // move below. With "abcdef", caret 2, selection 3 and text "X" the result is "abXf".
        body.append(QStringView(m_body).first(m_caret));
        body.append(text);
        body.append(QStringView(m_body).sliced(m_caret + m_selectionLength));
        m_body = std::move(body);
    }
    // Moving behind the new text makes successive inserts follow one another in call order.
    m_caret += static_cast<int>(text.size());
    m_selectionLength = 0;
}

// The chosen text goes too, or it would name an item that is no longer in the list.
void PlainMessage::clearSelector() {
    m_selectorItems.clear();
    m_selectorText.clear();
}

void PlainMessage::addSelectorItem(const QString& text) {
    m_selectorItems.append(text);
}

// An index outside the list, such as the -1 of a failed search, leaves the current choice as it
// was.
void PlainMessage::selectSelectorItem(int index) {
    if (index >= 0 && index < m_selectorItems.size()) {
        m_selectorText = m_selectorItems.at(index);
    }
}

// Where assertions are compiled out, an unknown name gets a new default entry here, so this
// overload can add to the table.
PlainMessage::ItemState& PlainMessage::item(const QString& name) {
    Q_ASSERT_X(m_items.contains(name), "PlainMessage", qPrintable(name));
    return m_items[name];
}

// A const table cannot gain an entry, so an unknown name reads as a default state. That state is
// static because the returned reference has to outlive the call.
const PlainMessage::ItemState& PlainMessage::item(const QString& name) const {
    Q_ASSERT_X(m_items.contains(name), "PlainMessage", qPrintable(name));
    static const ItemState none;
    const auto it = m_items.constFind(name);
    return it == m_items.constEnd() ? none : *it;
}

bool PlainMessage::isChecked(const QString& name) const {
    return item(name).checked;
}
void PlainMessage::setChecked(const QString& name, bool checked) {
    item(name).checked = checked;
}
bool PlainMessage::isEnabled(const QString& name) const {
    return item(name).enabled;
}
void PlainMessage::setEnabled(const QString& name, bool enabled) {
    item(name).enabled = enabled;
}
bool PlainMessage::isVisible(const QString& name) const {
    return item(name).visible;
}
void PlainMessage::setVisible(const QString& name, bool visible) {
    item(name).visible = visible;
}
QString PlainMessage::caption(const QString& name) const {
    return item(name).caption;
}
void PlainMessage::setCaption(const QString& name, const QString& text) {
    item(name).caption = text;
}

}  // namespace nimbrel
