/*
 * Declares a message model that keeps its whole state in value members, so a test can set up a
 * message, run code on it and read the result back. Body, caret and selection form one group that
 * the text methods change together. The selector's list and its shown text are held separately.
 * After construction, header rows and menu item states are reached through row() and item(), which
 * translate a row number or control name into the stored entry.
 */
#pragma once

#include "core/state/MessageModel.h"

#include <QHash>
#include <array>

namespace nimbrel {

// The message held in memory: for tests and for running the engine without a window. Header
// captions, visibility and menu item states start as the main window's design has them.
class PlainMessage : public MessageModel {
  public:
    PlainMessage();

    QString headerCaption(int row) const override;
    void setHeaderCaption(int row, const QString& caption) override;
    QString headerText(int row) const override;
    void setHeaderText(int row, const QString& text) override;
    bool headerVisible(int row) const override;
    void setHeaderVisible(int row, bool visible) override;
    void addAddressBookItem(const QString& address) override;
    QStringList addressBookItems() const override;

    QString bodyText() const override { return m_body; }
    void setBodyText(const QString& text) override;
    int caretPosition() const override { return m_caret; }
    void setCaretPosition(int position) override;
    void insertAtCaret(const QString& text) override;
    // Selects length characters from the caret, as a user's selection would.
    void selectFromCaret(int length);

    QStringList selectorItems() const override { return m_selectorItems; }
    void clearSelector() override;
    void addSelectorItem(const QString& text) override;
    QString selectorText() const override { return m_selectorText; }
    void selectSelectorItem(int index) override;
    // The selector shows text directly (as restoring a setting would when nothing matches).
    void setSelectorText(const QString& text) { m_selectorText = text; }

    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override { m_status = text; }
    bool reminderVisible() const override { return m_reminderVisible; }
    void setReminderVisible(bool visible) override { m_reminderVisible = visible; }

    bool isChecked(const QString& name) const override;
    void setChecked(const QString& name, bool checked) override;
    bool isEnabled(const QString& name) const override;
    void setEnabled(const QString& name, bool enabled) override;
    bool isVisible(const QString& name) const override;
    void setVisible(const QString& name, bool visible) override;
    QString caption(const QString& name) const override;
    void setCaption(const QString& name, const QString& text) override;

  private:
    struct Row {
        QString caption;
        QString text;
        // Each row starts hidden until setHeaderVisible shows it.
        bool visible = false;
    };
    // The constructor fills this by position as checked, enabled, visible, caption, so the field
    // order must stay in step with it.
    struct ItemState {
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        QString caption;
    };
    // Takes the 1-based row number and asserts the range 1 to HeaderRowCount.
    Row& row(int number);
    const Row& row(int number) const;
    // May add an entry for an unknown name, which the const overload never does.
    ItemState& item(const QString& name);
    const ItemState& item(const QString& name) const;

    std::array<Row, HeaderRowCount> m_rows;
    QStringList m_addressBook;
    QString m_body;
    // Counted in QChar units from 0 up to the body's size, which places it behind the last
    // character.
    int m_caret = 0;
    // The selection runs forward from m_caret, and 0 means none; their sum must not exceed the
    // body's size.
    int m_selectionLength = 0;
    QStringList m_selectorItems;
    // Need not match an entry of m_selectorItems, as setSelectorText stores any text; adding items
    // leaves it unchanged.
    QString m_selectorText;
    QString m_status = QStringLiteral("e-mail status");
    bool m_reminderVisible = false;
    // Keyed by control name, case-sensitively.
    QHash<QString, ItemState> m_items;
};

}  // namespace nimbrel
