/*
 * Gives dialogs a modal frame, a Cancel lock, placement on screen and small factories for named
 * controls. makeCancelButton records its button in m_cancel, and setCancelEnabled, cancelEnabled
 * and reject all go by that one pointer. A dialog that never made a Cancel button therefore counts
 * as locked, and reject here leaves it open.
 */
#include "gui/dialogs/DialogBase.h"

#include "gui/qt/SingleLineField.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace nimbrel {

DialogBase::DialogBase(QWidget* parent, const QString& caption) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(true);
}

void DialogBase::setCancelEnabled(bool enabled) {
    if (m_cancel != nullptr) {
        m_cancel->setEnabled(enabled);
    }
}

bool DialogBase::cancelEnabled() const {
    return m_cancel != nullptr && m_cancel->isEnabled();
}

// Call this once the dialog has its box layout: index 0 puts the note above whatever is already
// there.
void DialogBase::showFirstRunNote(const QString& text) {
    QLabel* note = label("FirstRunNote", text, true);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->insertWidget(0, note);
    }
}

void DialogBase::reject() {
    if (cancelEnabled()) {
        QDialog::reject();
    }
}

// Centred on the main window, as the message boxes are. Before the main window is first shown
// (the first-run dialogs) it has no place yet, and the dialog goes to the middle of the screen
// instead of around the window's unplaced corner. Either way the whole frame stays on screen.
void DialogBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; placing the dialog again would undo a move by the user.
    if (event->spontaneous()) {
        return;
    }
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const QScreen* shownOn = owner != nullptr ? owner->screen() : screen();
    const QRect area = shownOn->availableGeometry();
    const QRect around = owner != nullptr && owner->isVisible() ? owner->frameGeometry() : area;
    QRect frame = frameGeometry();
    frame.moveCenter(around.center());
    // The right edge is limited first, then the left, so the left wins when both cannot fit. With
    // an area from 0 to 1000, a frame 300 wide at 800 moves to 700; one 1200 wide gets -200, then
    // 0.
    frame.moveLeft(
        std::max(area.left(), std::min(frame.left(), area.x() + area.width() - frame.width())));
    frame.moveTop(
        std::max(area.top(), std::min(frame.top(), area.y() + area.height() - frame.height())));
    move(frame.topLeft());
}

QLabel* DialogBase::label(const char* name, const QString& text, bool wrapped) {
    auto* result = new QLabel(text, this);
    result->setObjectName(QLatin1String(name));
    result->setWordWrap(wrapped);
    return result;
}

QLineEdit* DialogBase::textBox(const char* name, const QString& text) {
    auto* result = new QLineEdit(text, this);
    result->setObjectName(QLatin1String(name));
    keepOnOneLine(result);
    return result;
}

QPushButton* DialogBase::button(const char* name, const QString& caption) {
    auto* result = new QPushButton(caption, this);
    result->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default otherwise, and Return would press the focused one
    // instead of the button marked with setDefault.
    result->setAutoDefault(false);
    return result;
}

QCheckBox* DialogBase::checkBox(const char* name, const QString& caption, bool checked) {
    auto* result = new QCheckBox(caption, this);
    result->setObjectName(QLatin1String(name));
    result->setChecked(checked);
    return result;
}

QPushButton* DialogBase::makeCancelButton(const char* name) {
    m_cancel = button(name, QStringLiteral("Cancel"));
    // reject is virtual, so a click runs the override of a derived dialog too.
    connect(m_cancel, &QPushButton::clicked, this, &DialogBase::reject);
    return m_cancel;
}

}  // namespace nimbrel
