/*
 * Builds the main window's controls at fixed design positions and gives the command objects plain
 * methods to read and change them. Positions are kept in twips and turned into pixels at the
 * screen's resolution; only the message body follows the window's size. Header rows are numbered
 * from 1, and row 1 is an editable combo box while the others are line edits, a difference that
 * headerLineEdit hides. Body text is converted at the boundary: callers see CRLF line ends and
 * offsets that count them, while the editor's document has one character per line end. Clipboard
 * commands reach the focused control through an EditTarget that the window owns.
 */
#include "gui/mainwindow/MainWindow.h"

#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/ProgramConstants.h"
#include "core/text/BodyText.h"
#include "gui/qt/ClickableLabel.h"
#include "gui/qt/SingleLineField.h"
#include "gui/qt/StatisticsHeadings.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

namespace nimbrel {

namespace {

// A twip is 1/1440 of an inch, so at 96 dots per inch one pixel is 15 twips.
constexpr int TwipsPerInch = 1440;

// Design positions in twips: left, top, width, height.
struct TwipsRect {
    int left, top, width, height;
};

constexpr int HeaderLabelLeft = 360;
constexpr int HeaderLabelWidth = 1575;
constexpr int HeaderFieldLeft = 2040;
constexpr int HeaderFieldWidth = 6135;
constexpr int RowHeight = 330;
constexpr int LabelHeight = 255;

struct HeaderRowDesign {
    const char* labelName;
    const char* fieldName;
    const char* caption;
    int labelTop;
    int fieldTop;
};

// The order here is the row numbering: entry 0 becomes row 1, the recipient, which createControls
// makes a combo box. Rows are 360 twips apart and fields 330 high, which leaves a gap of 30.
// Captions start 45 twips lower than their fields, 3 pixels at 96 dots per inch, to bring the
// shorter label near the middle of the field.
constexpr std::array<HeaderRowDesign, MessageModel::HeaderRowCount> headerRowDesigns = {{
    {"Label1", "Combo2", "To:", 165, 120},
    {"Label2", "Text2", "Subject:", 525, 480},
    {"Label3", "Text3", "CC:", 885, 840},
    {"Label4", "Text4", "BCC:", 1245, 1200},
    {"Label7", "Text1", "none", 1605, 1560},
    {"Label8", "Text6", "none", 1965, 1920},
}};

class LineEditTarget : public EditTarget {
  public:
    explicit LineEditTarget(QLineEdit* edit) : m_edit(edit) {}
    QString selectedText() const override { return m_edit->selectedText(); }
    // QLineEdit::insert() replaces the selection, or inserts at the cursor when there is none. An
    // empty text therefore just deletes the selection.
    void replaceSelection(const QString& text) override { m_edit->insert(text); }

  private:
    QLineEdit* m_edit;
};

class BodyEditTarget : public EditTarget {
  public:
    explicit BodyEditTarget(QPlainTextEdit* edit) : m_edit(edit) {}
    QString selectedText() const override {
        return documentToCrlf(m_edit->textCursor().selectedText());
    }
    void replaceSelection(const QString& text) override {
        // insertText() also removes the selection first, so both targets treat an empty text as a
        // deletion. The CRLF line ends are converted before they reach the document.
        m_edit->textCursor().insertText(crlfToDocument(text));
    }

  private:
    QPlainTextEdit* m_edit;
};

QStringList comboItems(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) {
        items.append(combo.itemText(i));
    }
    return items;
}

}  // namespace

MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_state(services.state),
      m_prompts(services.prompts),
      m_help(services.help),
      m_dialogs(services.dialogs),
      m_commands(services.state, *this, services.prompts),
      m_files(services.state, *this, services.prompts),
      m_editing(services.state, *this, services.clipboard, services.prompts) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProgramVersionTitle());
    // The controls come first, because the sizing below already needs the body.
    createControls();
    createMenus();
    registerCommands();
    registerEngineCommands();
    registerDialogCommands();
    setMinimumSize(twipsToPixels(MinimumWidthTwips), twipsToPixels(MinimumHeightTwips));
    resize(minimumSize());
    // Resizing a window that is not yet shown delivers no resize event until it is shown, so the
    // body is fitted directly here.
    fitBodyToWindow();
}

MainWindow::~MainWindow() = default;

int MainWindow::twipsToPixels(int twips) const {
    // Multiplying first keeps the precision, and the integer division then drops the fraction:
    // 2040 twips at 96 dots per inch is 136 pixels.
    return twips * logicalDpiX() / TwipsPerInch;
}

int MainWindow::pixelsToTwips(int pixels) const {
    // The way back to pixels is exact where the resolution divides 1440, as 96 does. At 110 dots
    // per inch, 10 pixels become 130 twips and return as 9 pixels.
    return pixels * TwipsPerInch / logicalDpiX();
}

void MainWindow::createControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(central);
    const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto place = [this](QWidget* w, const char* name, TwipsRect r) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width),
                       twipsToPixels(r.height));
    };
    auto label = [&](const char* name, const char* caption, TwipsRect r) {
        auto* l = new ClickableLabel(QLatin1String(caption), central);
        place(l, name, r);
        return l;
    };

    for (const HeaderRowDesign& d : headerRowDesigns) {
        ClickableLabel* caption = label(
            d.labelName, d.caption, {HeaderLabelLeft, d.labelTop, HeaderLabelWidth, LabelHeight});
        QWidget* field = nullptr;
        // The list is empty only for the first design, so row 1 alone becomes the combo box. It is
        // made editable at once because headerLineEdit(1) needs the line edit this creates.
        if (m_rows.isEmpty()) {
            m_recipientBox = new QComboBox(central);
            m_recipientBox->setEditable(true);
            m_recipientBox->setInsertPolicy(QComboBox::NoInsert);
            field = m_recipientBox;
        } else {
            field = new QLineEdit(central);
        }
        place(field, d.fieldName, {HeaderFieldLeft, d.fieldTop, HeaderFieldWidth, RowHeight});
        caption->setFont(fixedFont);
        field->setFont(fixedFont);
        // Every row starts hidden; setHeaderVisible() shows the ones in use.
        caption->hide();
        field->hide();
        m_rows.append({caption, field});
    }
    // This needs a second loop, since headerLineEdit() finds the fields through m_rows, which is
    // complete only now.
    for (int r = 1; r <= HeaderRowCount; ++r) {
        keepOnOneLine(headerLineEdit(r));
    }
    // The To: box hands its shortcut checks to its line edit directly, so it is watched itself.
    m_recipientBox->installEventFilter(this);
    for (int r = 2; r <= HeaderRowCount; ++r) {
        row(r).field->installEventFilter(this);
    }

    const StatisticsHeadings headings{label("Label10", "name", {1560, 2280, 1000, LabelHeight}),
                                      label("Label11", "latency", {5880, 2280, 900, LabelHeight}),
                                      label("Label12", "up time", {6840, 2280, 900, LabelHeight})};

    label("Label6", "Remailer:", {HeaderLabelLeft, 2565, 1170, LabelHeight})->setFont(fixedFont);
    m_remailerSelector = new QComboBox(central);
    place(m_remailerSelector, "Combo1", {1560, 2520, 6615, RowHeight});
    m_remailerSelector->setFont(fixedFont);
    // The entries' columns are characters of the selector's font, wherever the design put the
    // headings.
    headings.place(m_remailerSelector->x() + comboTextLeft(*m_remailerSelector), headings.name->y(),
                   m_remailerSelector->fontMetrics());

    m_remailerInfoButton = new QPushButton(QStringLiteral("?"), central);
    place(m_remailerInfoButton, "Command1", {8205, 2520, 315, RowHeight});
    m_sendButton = new QPushButton(QStringLiteral("Send"), central);
    place(m_sendButton, "Command2", {1560, 2880, 615, 300});

    m_statusLine = label("Label13", "e-mail status", {2265, 2925, 6270, LabelHeight});
    // It shows what mail servers answer: never to be read as markup.
    m_statusLine->setTextFormat(Qt::PlainText);

    // The reminder lies within the status line's area, 3450 to 7305 of 2265 to 8535 twips across.
    // As the later sibling it is stacked above, so it covers part of the status text while it is
    // visible.
    m_nymReminder =
        label("Label14", "ENCRYPT NYM MESSAGE BEFORE SENDING", {3450, 2925, 3855, LabelHeight});
    QPalette red = m_nymReminder->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_nymReminder->setPalette(red);
    m_nymReminder->hide();

    // Holds the remailer list's date line; the list entries themselves are kept in AppState.
    m_remailerListDate = label("Label9", "", {5280, 2880, 3255, LabelHeight});
    m_remailerListDate->setText(m_state.Label9);
    m_remailerListDate->hide();

    label("Label5", "Message:", {360, 2910, 1200, LabelHeight});
    m_body = new QPlainTextEdit(central);
    place(m_body, "Text5", {360, 3240, 8175, 3030});
    m_body->setFont(fixedFont);
    // A scroll bar that is always present keeps the text width, and so the line wrapping, from
    // changing as the message grows.
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->installEventFilter(this);

    // Tab order follows the header rows, then the selector, the buttons and the body.
    QWidget* previous = m_recipientBox;
    // Each call links one pair of neighbours, so the whole order depends on passing the previous
    // control along. Hidden header rows are in the chain too, and Qt skips them until they are
    // shown.
    for (QWidget* next : std::initializer_list<QWidget*>{
             row(2).field, row(3).field, row(4).field, row(5).field, row(6).field,
             m_remailerSelector, m_remailerInfoButton, m_sendButton, m_body}) {
        setTabOrder(previous, next);
        previous = next;
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitBodyToWindow();
}

void MainWindow::fitBodyToWindow() {
    // A maximised (or minimised) window leaves the body as it was.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return;
    }
    // The margins are design measures in twips, so the subtraction is done in twips and the result
    // converted back. Only the size changes; the body's top left corner stays where createControls
    // put it.
    const int widthTwips = pixelsToTwips(width());
    const int heightTwips = pixelsToTwips(height());
    m_body->resize(twipsToPixels(widthTwips - BodyWidthMarginTwips),
                   twipsToPixels(heightTwips - BodyHeightMarginTwips));
}

// --- header rows ---------------------------------------------------------------------------

void MainWindow::focusFirstHeaderField() {
    for (const HeaderRow& shown : std::as_const(m_rows)) {
        // isHidden() tells whether the field itself was hidden, so the choice is right even before
        // the window is on screen, when isVisible() would be false for every field. With no row
        // shown, the focus goes to the body.
        if (!shown.field->isHidden()) {
            shown.field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_body->setFocus(Qt::OtherFocusReason);
}

MainWindow::HeaderRow& MainWindow::row(int number) {
    // Row numbers run from 1 to HeaderRowCount, and the assertion checks this in debug builds
    // only. Row 1 is entry 0 of m_rows.
    Q_ASSERT(number >= 1 && number <= HeaderRowCount);
    return m_rows[number - 1];
}

const MainWindow::HeaderRow& MainWindow::row(int number) const {
    Q_ASSERT(number >= 1 && number <= HeaderRowCount);
    return m_rows.at(number - 1);
}

QLineEdit* MainWindow::headerLineEdit(int number) const {
    // The cast relies on createControls having made every field after the first a QLineEdit.
    return number == 1 ? m_recipientBox->lineEdit() : static_cast<QLineEdit*>(row(number).field);
}

QString MainWindow::headerCaption(int r) const {
    return row(r).label->text();
}
void MainWindow::setHeaderCaption(int r, const QString& caption) {
    row(r).label->setText(caption);
}
QString MainWindow::headerText(int r) const {
    return headerLineEdit(r)->text();
}
void MainWindow::setHeaderText(int r, const QString& text) {
    headerLineEdit(r)->setText(text);
}
bool MainWindow::headerVisible(int r) const {
    // The label stands for the whole row, because setHeaderVisible() switches label and field
    // together. The answer does not depend on the window being shown.
    return !row(r).label->isHidden();
}

void MainWindow::setHeaderVisible(int r, bool visible) {
    row(r).label->setVisible(visible);
    row(r).field->setVisible(visible);
}

void MainWindow::addAddressBookItem(const QString& address) {
    // Filling the drop-down list leaves the typed recipient alone.
    const QString typed = m_recipientBox->currentText();
    m_recipientBox->addItem(address);
    m_recipientBox->setEditText(typed);
}

QStringList MainWindow::addressBookItems() const {
    return comboItems(*m_recipientBox);
}

// --- body ----------------------------------------------------------------------------------

QString MainWindow::documentText() const {
    // toRawText() keeps characters such as non-breaking spaces, which toPlainText() would turn
    // into ordinary ones. One separator becomes one newline, so offsets in this text match cursor
    // positions in the document.
    QString text = m_body->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString MainWindow::bodyText() const {
    return documentToCrlf(documentText());
}

void MainWindow::setBodyText(const QString& text) {
    // setPlainText() also discards the undo history, so the user cannot undo back to the earlier
    // message.
    m_body->setPlainText(crlfToDocument(text));
    m_body->moveCursor(QTextCursor::Start);
}

int MainWindow::caretPosition() const {
    // With a selection, its start counts as the caret. For the lines "ab" and "cd", a caret before
    // the c is document position 3 and CRLF position 4.
    return crlfPosition(documentText(), m_body->textCursor().selectionStart());
}

void MainWindow::setCaretPosition(int position) {
    QTextCursor cursor = m_body->textCursor();
    // This is the reverse of caretPosition(): the position counts CRLF line ends and is measured
    // against the current body text, so the body must be set before the caret.
    cursor.setPosition(documentPosition(bodyText(), position));
    m_body->setTextCursor(cursor);
}

void MainWindow::insertAtCaret(const QString& text) {
    QTextCursor cursor = m_body->textCursor();
    // Selected text is replaced by the insertion. textCursor() returns a copy, so the moved cursor
    // is handed back to leave the caret after the new text.
    cursor.insertText(crlfToDocument(text));
    m_body->setTextCursor(cursor);
}

// --- remailer selector, status line, reminder -----------------------------------------------

QStringList MainWindow::selectorItems() const {
    return comboItems(*m_remailerSelector);
}

void MainWindow::clearSelector() {
    m_remailerSelector->clear();
}
void MainWindow::addSelectorItem(const QString& text) {
    m_remailerSelector->addItem(text);
}
QString MainWindow::selectorText() const {
    return m_remailerSelector->currentText();
}

void MainWindow::selectSelectorItem(int index) {
    // An index outside the list is ignored and the selection stays as it was; passing -1 on to Qt
    // would clear it.
    if (index >= 0 && index < m_remailerSelector->count()) {
        m_remailerSelector->setCurrentIndex(index);
    }
}

QString MainWindow::statusText() const {
    return m_statusLine->text();
}
void MainWindow::setStatusText(const QString& text) {
    m_statusLine->setText(text);
}
bool MainWindow::reminderVisible() const {
    return !m_nymReminder->isHidden();
}
void MainWindow::setReminderVisible(bool visible) {
    m_nymReminder->setVisible(visible);
}

// --- clipboard commands on the focused control -----------------------------------------------

EditTarget* MainWindow::focusedEditTarget() {
    QWidget* focused = focusWidget();
    auto* combo = qobject_cast<QComboBox*>(focused);
    // An editable combo box holds the focus on behalf of its line edit, so the edit is taken out
    // here and then handled like the other header fields.
    if (combo != nullptr && combo->isEditable()) {
        focused = combo->lineEdit();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(focused)) {
        m_focusTarget = std::make_unique<LineEditTarget>(edit);
    } else if (focused == m_body) {
        m_focusTarget = std::make_unique<BodyEditTarget>(m_body);
    } else {
        // The remailer selector (and any other control) has no selection to work on.
        m_focusTarget.reset();
    }
    // The window keeps ownership of the target, and the next call replaces or deletes it, so
    // callers must not store the pointer. Null means that the focused control has no text to work
    // on.
    return m_focusTarget.get();
}

}  // namespace nimbrel
