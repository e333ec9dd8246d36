/*
 * Builds a remailer chain as a list of texts. Clicks, keys and the Random hop button append
 * entries to the right-hand or lower list, whose row order is the order of the hops. Nothing
 * reaches AppState until the end: OK passes the rows to ConfirmChain, while a cancel sets
 * ChainCount to 0. Much of the constructor fits the two lists and the column headings to the font
 * and the screen.
 */
#include "gui/dialogs/ChainEditorDialog.h"

#include "core/remailers/ChainChoice.h"
#include "core/remailers/RandomHops.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/qt/StatisticsHeadings.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace nimbrel {

namespace {

// Room left on the screen for the window manager's frame and title bar.
const QSize WindowFrameReserve(16, 48);

}  // namespace

ChainEditorDialog::ChainEditorDialog(AppState& state, const MessageModel& message, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Remailer Chain")), m_state(state) {
    setObjectName(QStringLiteral("Form3"));
    QLabel* explanation = label(
        "Label1",
        QStringLiteral("You've elected to send your e-mail through a series of remailers.  Click "
                       "on the remailers in the order you want them to be chained (first to "
                       "last)."),
        true);
    // The date line of the remailer list replaces the design text "last updated".
    QLabel* dateLine = label("Label2", state.Label9);
    // The lists come before the headings and the size calculation, since both measure this list's
    // font and text margin.
    m_remailerList = listBox("List1");
    m_remailerList->addItems(ChainCandidates(message.selectorItems()));
    m_chainList = listBox("List2");
    QPushButton* clearAllButton = button("Command5", QStringLiteral("Clear All"));
    QPushButton* removeButton = button("Command4", QStringLiteral("Remove"));
    QPushButton* randomButton = button("Command6", QStringLiteral("Random hop"));
    randomButton->setToolTip(
        QStringLiteral("A hop chosen when the message is wrapped, among the "
                       "reliable remailers offered"));
    QPushButton* okButton = button("Command1", QStringLiteral("OK"));
    okButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    // The headings stand over the remailers' columns, in the column of the list itself.
    auto* headingRow = new QWidget(this);
    const StatisticsHeadings headings{label("Label3", QStringLiteral("name")),
                                      label("Label4", QStringLiteral("latency")),
                                      label("Label5", QStringLiteral("up time"))};
    // label() makes its widgets children of the dialog. They are moved into headingRow so that the
    // positions set by place() count from the left edge of the list's grid column.
    for (QLabel* heading : {headings.name, headings.latency, headings.upTime}) {
        heading->setParent(headingRow);
    }
    headings.place(listTextLeft(*m_remailerList), 0, m_remailerList->fontMetrics());
    // The headings are placed by hand and not by a layout, so the row has no height of its own to
    // report.
    headingRow->setFixedHeight(headings.name->sizeHint().height());

    // Each list is wide enough for a whole entry, statistics included. Side by side when the
    // screen has room for both, else the chain goes under the remailers.
    const int listWidth = StatisticsHeadings::entryWidth(m_remailerList->fontMetrics()) +
                          2 * listTextLeft(*m_remailerList) +
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With a parent, its screen counts, because the dialog opens over it and may not yet be on
    // that screen itself.
    const QRect screenArea = (parent != nullptr ? parent->screen() : screen())->availableGeometry();
    auto* lists = new QGridLayout;
    const int margins = 2 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this) +
                        style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    // Both lists, the margins and the window frame must fit. With a listWidth of 500 and margins
    // of 30 the sum is 2 * 500 + 30 + 16 = 1046, which fits a screen 1280 wide but not one 1024
    // wide.
    const bool sideBySide =
        2 * listWidth + margins + WindowFrameReserve.width() <= screenArea.width();
    QLabel* chainHeading = label("Label6", QStringLiteral("Chained order"));
    lists->addWidget(headingRow, 0, 0);
    lists->addWidget(m_remailerList, 1, 0);
    if (sideBySide) {
        lists->addWidget(chainHeading, 0, 1);
        lists->addWidget(m_chainList, 1, 1);
    } else {
        lists->addWidget(chainHeading, 2, 0);
        lists->addWidget(m_chainList, 3, 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(dateLine);
    layout->addLayout(lists);
    layout->addLayout(
        buttonRow({clearAllButton, removeButton, randomButton}, {okButton, cancelButton}));

    connect(m_remailerList, &QListWidget::itemClicked, this, &ChainEditorDialog::onRemailerClicked);
    // The list gets the key presses while it has the focus, so they have to be caught there,
    // before the dialog sees them.
    m_remailerList->installEventFilter(this);
    connect(clearAllButton, &QPushButton::clicked, m_chainList, &QListWidget::clear);
    connect(removeButton, &QPushButton::clicked, this, &ChainEditorDialog::onRemoveClicked);
    // The random hop is an ordinary row of the chain: it can be added repeatedly, removed, and is
    // read back as text on OK.
    connect(randomButton, &QPushButton::clicked, this,
            [this] { m_chainList->addItem(RandomHopEntry()); });
    connect(okButton, &QPushButton::clicked, this, &ChainEditorDialog::onOkClicked);
    // As large as the lists want, never larger than the screen it opens on (with its frame).
    const QSize wanted((sideBySide ? 2 : 1) * listWidth + margins, sizeHint().height());
    // The order of the limits matters. On a 1024 by 768 screen a wanted height of 900 is first cut
    // to 720. A minimum height of 740 raises it again, and the last limit keeps even a larger
    // minimum within 768.
    resize(wanted.boundedTo(screenArea.size() - WindowFrameReserve)
               .expandedTo(minimumSizeHint())
               .boundedTo(screenArea.size()));
}

QListWidget* ChainEditorDialog::listBox(const char* name) {
    auto* list = new QListWidget(this);
    list->setObjectName(QLatin1String(name));
    // The entries are laid out in columns of blanks.
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

// itemClicked comes from the mouse, so the keyboard needs this path to the same handler.
bool ChainEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_remailerList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QListWidgetItem* current = m_remailerList->currentItem();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            current != nullptr) {
            onRemailerClicked(current);
            // Returning true stops the key here. Passed on, Return would go up to the dialog and
            // press its default button, OK, instead of adding a hop.
            return true;
        }
    }
    // Other keys, and Return when no row is current, take their normal way.
    return DialogBase::eventFilter(watched, event);
}

// Copies the whole row text, statistics included. There is no test for duplicates, so clicking a
// remailer twice puts it into the chain twice.
void ChainEditorDialog::onRemailerClicked(QListWidgetItem* entry) {
    m_chainList->addItem(entry->text());
}

void ChainEditorDialog::onRemoveClicked() {
    // The list keeps Qt's default of single selection, so there is at most one entry here; with
    // none selected, Remove does nothing.
    const QList<QListWidgetItem*> selected = m_chainList->selectedItems();
    if (!selected.isEmpty()) {
        // takeItem hands the entry over; it is not kept.
        std::unique_ptr<QListWidgetItem> removed(
            m_chainList->takeItem(m_chainList->row(selected.first())));
    }
}

// Reads the rows from top to bottom, first hop first. An empty chain is passed on as an empty
// list, and ConfirmChain decides what it means.
void ChainEditorDialog::onOkClicked() {
    QStringList chained;
    for (int row = 0; row < m_chainList->count(); ++row) {
        chained.append(m_chainList->item(row)->text());
    }
    ConfirmChain(m_state, chained);
    accept();
}

void ChainEditorDialog::reject() {
    // GuiEngineDialogs::showChainEditor ignores the result of exec(), so the count of 0 is what
    // tells a cancel from a confirmed chain.
    m_state.ChainCount = 0;
    DialogBase::reject();
}

}  // namespace nimbrel
