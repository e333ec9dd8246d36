// The remailer entries' headings and the chain editor, measured in what is drawn: the headings
// against the text of the columns they name, the editor against the screen it opens on. Runs on
// a 1280 x 1024 screen at normal scale and at twice it.

#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/dialogs/ChainEditorDialog.h"
#include "tests/support/MainWindowBench.h"
#include "tests/support/WidgetLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cmath>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// An entry as the shipped list gives it: address column, latency, up time.
const QString Entry = u"remailer@alpha.example.net         0:12:41 99.98%"_s;

enum class Column { Name, Latency, UpTime };

// The entry with only one of its columns left, so the text drawn is that column's alone.
QString onlyColumn(Column column) {
    switch (column) {
        case Column::Name:
            return Entry.left(33);
        case Column::Latency:
            return QString(33, u' ') + Entry.mid(33, 8);
        case Column::UpTime:
            return QString(42, u' ') + Entry.mid(42);
    }
    return QString();
}

// The horizontal extent of the dark (text) pixels drawn in an area of a widget, in the
// coordinates of `in`; left -1 when there are none.
struct Ink {
    int left = -1;
    int right = -1;
};

Ink inkIn(QWidget& widget, const QRect& area, const QWidget& in) {
    const QPixmap shot = widget.grab(area);
    const QImage image = shot.toImage();
    const qreal ratio = shot.devicePixelRatio();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 110) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    if (first < 0) {
        return {};
    }
    const int origin = widget.mapTo(&in, area.topLeft()).x();
    return {origin + int(std::floor(first / ratio)),
            origin + int(std::ceil((last + 1) / ratio)) - 1};
}

Ink labelInk(QLabel& heading, const QWidget& in) {
    return inkIn(heading, heading.rect(), in);
}

// The text of a list's entry, inside the focus frame a current entry may have.
Ink entryInk(const QListWidget& list, const QListWidgetItem& entry, const QWidget& in) {
    return inkIn(*list.viewport(), list.visualItemRect(&entry).adjusted(2, 2, -2, -2), in);
}

// The text part of a drop-down list: inside its frame, left of its arrow.
QRect comboTextArea(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect arrow = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxArrow, &combo);
    return QRect(3, 3, arrow.left() - 3, combo.height() - 6);
}

// Headings and columns agree where a reader compares them: the name's left edge with the
// addresses', the figures' right edges (they are right-aligned) with their headings'.
void compareEdges(Column column, const Ink& heading, const Ink& text) {
    QVERIFY(heading.left >= 0);
    QVERIFY(text.left >= 0);
    const int off = column == Column::Name ? heading.left - text.left : heading.right - text.right;
    QVERIFY2(std::abs(off) <= 3, qPrintable(u"heading %1..%2, column %3..%4"_s.arg(heading.left)
                                                .arg(heading.right)
                                                .arg(text.left)
                                                .arg(text.right)));
}

const char* headingName(bool chainEditor, Column column) {
    static const char* const selector[] = {"Label10", "Label11", "Label12"};
    static const char* const editor[] = {"Label3", "Label4", "Label5"};
    return (chainEditor ? editor : selector)[int(column)];
}

}  // namespace

class TestStatisticsHeadings : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void headingsSitOverTheirColumns_data();
    void headingsSitOverTheirColumns();
    void chainEditorFitsTheScreen();
    void chainedListShowsTheStatistics();

  private:
    PlainMessage m_message;
};

void TestStatisticsHeadings::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().width() *
                 QGuiApplication::primaryScreen()->devicePixelRatio(),
             1280.0);
    for (const QString& item : {u"none"_s, u"chain"_s, Entry, onlyColumn(Column::Name),
                                onlyColumn(Column::Latency), onlyColumn(Column::UpTime)}) {
        m_message.addSelectorItem(item);
    }
}

void TestStatisticsHeadings::headingsSitOverTheirColumns_data() {
    QTest::addColumn<bool>("chainEditor");
    QTest::addColumn<Column>("column");
    QTest::newRow("selector, name") << false << Column::Name;
    QTest::newRow("selector, latency") << false << Column::Latency;
    QTest::newRow("selector, up time") << false << Column::UpTime;
    QTest::newRow("chain editor, name") << true << Column::Name;
    QTest::newRow("chain editor, latency") << true << Column::Latency;
    QTest::newRow("chain editor, up time") << true << Column::UpTime;
}

void TestStatisticsHeadings::headingsSitOverTheirColumns() {
    QFETCH(bool, chainEditor);
    QFETCH(Column, column);
    if (!chainEditor) {
        MainWindowBench bench;
        MainWindow& window = bench.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* selector = control<QComboBox>(window, "Combo1");
        selector->clear();
        selector->addItem(onlyColumn(column));
        const Ink text = inkIn(*selector, comboTextArea(*selector), window);
        compareEdges(column, labelInk(*control<QLabel>(window, headingName(false, column)), window),
                     text);
        return;
    }
    AppState state;
    ChainEditorDialog dialog(state, m_message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* remailers = control<QListWidget>(dialog, "List1");
    QListWidgetItem* entry = remailers->findItems(onlyColumn(column), Qt::MatchExactly).value(0);
    QVERIFY(entry != nullptr);
    const Ink text = entryInk(*remailers, *entry, dialog);
    compareEdges(column, labelInk(*control<QLabel>(dialog, headingName(true, column)), dialog),
                 text);
}

// At twice the scale the editor's natural size is wider than the screen: it opens smaller.
void TestStatisticsHeadings::chainEditorFitsTheScreen() {
    AppState state;
    ChainEditorDialog dialog(state, m_message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = dialog.screen()->availableGeometry();
    QVERIFY2(area.contains(dialog.frameGeometry()),
             qPrintable(u"%1x%2 at %3,%4 on %5x%6"_s.arg(dialog.frameGeometry().width())
                            .arg(dialog.frameGeometry().height())
                            .arg(dialog.frameGeometry().x())
                            .arg(dialog.frameGeometry().y())
                            .arg(area.width())
                            .arg(area.height())));
}

// A hop in "Chained order" shows its whole entry, statistics included, as the list beside it
// does.
void TestStatisticsHeadings::chainedListShowsTheStatistics() {
    AppState state;
    ChainEditorDialog dialog(state, m_message);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* remailers = control<QListWidget>(dialog, "List1");
    auto* chain = control<QListWidget>(dialog, "List2");
    QListWidgetItem* entry = remailers->findItems(Entry, Qt::MatchExactly).value(0);
    QVERIFY(entry != nullptr);
    // Measured before the click highlights it.
    const Ink offered = entryInk(*remailers, *entry, *remailers);
    QTest::mouseClick(remailers->viewport(), Qt::LeftButton, {},
                      remailers->visualItemRect(entry).center());
    QCOMPARE(chain->count(), 1);
    QCOMPARE(chain->item(0)->text(), Entry);

    const Ink chained = entryInk(*chain, *chain->item(0), *chain);
    QVERIFY(offered.left >= 0 && chained.left >= 0);
    QVERIFY2(std::abs((chained.right - chained.left) - (offered.right - offered.left)) <= 1,
             qPrintable(u"chained %1 px wide, offered %2 px"_s.arg(chained.right - chained.left)
                            .arg(offered.right - offered.left)));
}

QTEST_MAIN(TestStatisticsHeadings)
#include "test_statistics_headings.moc"
