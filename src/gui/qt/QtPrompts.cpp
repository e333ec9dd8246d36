/*
 * Turns the program's prompt requests into modal Qt boxes and file dialogs, and translates what
 * the user did back into the program's own answers. Each prompt first asks whether the program is
 * ending and, if so, answers at once without opening anything. Otherwise it picks an owner window,
 * runs the box in a nested event loop, gives that same window the focus back and then reads the
 * result. A dismissed input box or file dialog comes back as an empty optional, while the button
 * boxes return an answer or an index.
 */
#include "gui/qt/QtPrompts.h"

#include "platform/EventWait.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace nimbrel {

namespace {

QMessageBox::Icon qtIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Exclamation:
            return QMessageBox::Warning;
        case PromptIcon::Stop:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The combinations matter for the Escape key too: Qt takes Cancel, No or Abort as the escape
// button of its set, and a lone Ok for itself, so closing the box still yields one of the offered
// answers.
QMessageBox::StandardButtons qtButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case PromptButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

// Reverses qtButtons on the value exec() returns. Ok has no case of its own and shares the default
// with any value not listed.
PromptAnswer answerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return PromptAnswer::Cancel;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Abort:
            return PromptAnswer::Abort;
        case QMessageBox::Retry:
            return PromptAnswer::Retry;
        case QMessageBox::Ignore:
            return PromptAnswer::Ignore;
        default:
            return PromptAnswer::Ok;
    }
}

void configure(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    const QStringList filters = qtFileFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1: with two filters, 2 selects filters.at(1), while 0 or 3 leaves
    // Qt's own selection. The filters must be set before one of them can be selected.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    dialog.setOption(QFileDialog::ReadOnly, false);
    // The request asks for a confirmation, Qt's option switches it off, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setDefaultSuffix(request.defaultSuffix);
}

// The window a closed box belonged to is the one the next keystrokes go to, never the main
// window behind it.
void restoreFocus(QWidget* window) {
    if (window != nullptr && window->isVisible()) {
        window->activateWindow();
    }
}

std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& request,
                                     QFileDialog::AcceptMode mode) {
    if (programEnding()) {
        return std::nullopt;
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Opening demands a file that exists; saving must also accept a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    configure(dialog, request);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    restoreFocus(parent);
    if (!accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

// The answer that does least, given for the boxes a command still raises while it unwinds after
// the main window has closed: nobody is there to read them.
PromptAnswer answerWhileEnding(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::OkCancel:
            return PromptAnswer::Cancel;
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        case PromptButtons::AbortRetryIgnore:
            return PromptAnswer::Abort;
        case PromptButtons::Ok:
            break;
    }
    return PromptAnswer::Ok;
}

}  // namespace

QStringList qtFileFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns alternate, so the loop takes them in pairs and drops a last part
    // without a partner. An empty filter splits into one empty part and gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString patterns =
            QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // "Images|*.png;*.jpg" becomes "Images (*.png *.jpg)", since Qt reads blank-separated
        // patterns from the parentheses. A description that already has a parenthesis is kept as
        // it is, and its patterns part goes unused.
        if (!description.contains(QLatin1Char('('))) {
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
        filters.append(description);
    }
    return filters;
}

// The modal widget is asked for before the active window because the two can differ: a help window
// lent to a modal dialog may be the active one, yet the box belongs to the dialog.
QWidget* QtPrompts::owner() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // A box over a window not yet on the screen (the first-run box during start-up) would open
    // at that window's corner; without a parent it is centred on the screen.
    return m_parent != nullptr && m_parent->isVisible() ? m_parent : nullptr;
}

PromptAnswer QtPrompts::messageBox(const QString& text, const QString& title, PromptIcon icon,
                                   PromptButtons buttons) {
    if (programEnding()) {
        return answerWhileEnding(buttons);
    }
    // The owner is fixed before the box opens, as the active window may be another one by the time
    // it closes.
    QWidget* window = owner();
    QMessageBox box(qtIcon(icon), title, text, qtButtons(buttons), window);
    // Texts may quote a server or a file: shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // A reason the user may want to pass on (GnuPG's words, a server's reply) can be selected
    // with the mouse and copied; the keys stay with the buttons.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int answer = box.exec();
    restoreFocus(window);
    return answerOf(answer);
}

std::optional<QString> QtPrompts::inputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText, bool masked) {
    if (programEnding()) {
        return std::nullopt;
    }
    bool ok = false;
    QWidget* window = owner();
    const QString text = QInputDialog::getText(
        window, title, prompt, masked ? QLineEdit::Password : QLineEdit::Normal, defaultText, &ok);
    restoreFocus(window);
    // The flag, not the text, tells a cancelled box from an accepted empty entry, which is
    // returned as an empty string.
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

// Returns the index of the pressed button within the given list. While the program is ending,
// escapeButton is returned as passed, without a range check.
int QtPrompts::choiceBox(const QString& text, const QString& title, PromptIcon icon,
                         const QStringList& buttons, int defaultButton, int escapeButton) {
    if (programEnding()) {
        return escapeButton;
    }
    QWidget* window = owner();
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, window);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QList<QPushButton*> pushButtons;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // The captions are free text without a standard button value, so the pointers are kept in
        // list order to find the index later. ActionRole marks none of them as a cancelling
        // button, so with several buttons Escape works only when escapeButton is a valid index.
        QPushButton* button = box.addButton(buttons.at(i), QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("Choice%1").arg(i));
        pushButtons.append(button);
    }
    if (defaultButton >= 0 && defaultButton < pushButtons.size()) {
        box.setDefaultButton(pushButtons.at(defaultButton));
    }
    if (escapeButton >= 0 && escapeButton < pushButtons.size()) {
        box.setEscapeButton(pushButtons.at(escapeButton));
    }
    box.exec();
    restoreFocus(window);
    const qsizetype pressed = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    // indexOf gives -1 when no listed button was clicked, and the caller then gets escapeButton.
    return pressed >= 0 ? int(pressed) : escapeButton;
}

std::optional<QString> QtPrompts::openFileName(const FileDialogRequest& request) {
    return runFileDialog(owner(), request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompts::saveFileName(const FileDialogRequest& request) {
    return runFileDialog(owner(), request, QFileDialog::AcceptSave);
}

}  // namespace nimbrel
