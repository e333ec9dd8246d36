#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The message as the engine and the mail clients see it: the six header rows, the body with its
// caret, the remailer selector, the status line and the menu items' states. The main window
// implements it over its controls; PlainMessage keeps it in memory.
//
// Header rows are numbered 1 to 6 in tab order; row 1's field is the To: combo box Combo2.
// Menu items are addressed by their control names ("RemailersPGP", "USENETGate", ...).
class MessageModel {
  public:
    virtual ~MessageModel() = default;

    static constexpr int HeaderRowCount = 6;

    // --- header rows ---------------------------------------------------------------------
    virtual QString headerCaption(int row) const = 0;
    virtual void setHeaderCaption(int row, const QString& caption) = 0;
    virtual QString headerText(int row) const = 0;
    virtual void setHeaderText(int row, const QString& text) = 0;
    virtual bool headerVisible(int row) const = 0;
    virtual void setHeaderVisible(int row, bool visible) = 0;
    // The To: field's drop-down list (the address book).
    virtual void addAddressBookItem(const QString& address) = 0;
    virtual QStringList addressBookItems() const = 0;

    // --- body Text5 (lines end in CRLF) --------------------------------------------------
    virtual QString bodyText() const = 0;
    virtual void setBodyText(const QString& text) = 0;  // caret goes to 0
    virtual int caretPosition() const = 0;
    virtual void setCaretPosition(int position) = 0;
    // Replaces the selection (if any) with text and leaves the caret right behind it.
    virtual void insertAtCaret(const QString& text) = 0;

    // --- remailer selector Combo1 --------------------------------------------------------
    virtual QStringList selectorItems() const = 0;
    virtual void clearSelector() = 0;
    virtual void addSelectorItem(const QString& text) = 0;
    virtual QString selectorText() const = 0;
    virtual void selectSelectorItem(int index) = 0;

    // --- status line Label13 and the nym reminder Label14 ---------------------------------
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual bool reminderVisible() const = 0;
    virtual void setReminderVisible(bool visible) = 0;

    // --- menu items ----------------------------------------------------------------------
    virtual bool isChecked(const QString& item) const = 0;
    virtual void setChecked(const QString& item, bool checked) = 0;
    virtual bool isEnabled(const QString& item) const = 0;
    virtual void setEnabled(const QString& item, bool enabled) = 0;
    virtual bool isVisible(const QString& item) const = 0;
    virtual void setVisible(const QString& item, bool visible) = 0;
    virtual QString caption(const QString& item) const = 0;
    virtual void setCaption(const QString& item, const QString& caption) = 0;

    // --- conveniences --------------------------------------------------------------------
    QString toText() const { return headerText(1); }
    void setToText(const QString& text) { setHeaderText(1, text); }
};

}  // namespace nimbrel
