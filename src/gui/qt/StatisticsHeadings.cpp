#include "gui/qt/StatisticsHeadings.h"

#include "core/remailers/StatisticsFormats.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace nimbrel {

namespace {

int charactersWidth(const QFontMetrics& font, int count) {
    return font.horizontalAdvance(QString(count, QLatin1Char('0')));
}

// A heading whose right edge is the right edge of its column; wider headings grow leftwards.
void placeRightAligned(QLabel& heading, int columnLeft, int columnWidth, int top) {
    const int width = std::max(columnWidth, heading.sizeHint().width());
    heading.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heading.setGeometry(columnLeft + columnWidth - width, top, width, heading.sizeHint().height());
}

}  // namespace

void StatisticsHeadings::place(int textLeft, int top, const QFontMetrics& entryFont) const {
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name->setGeometry(textLeft, top, charactersWidth(entryFont, AddressColumnWidth),
                      name->sizeHint().height());
    placeRightAligned(*latency, textLeft + charactersWidth(entryFont, LatencyColumn),
                      charactersWidth(entryFont, LatencyColumnWidth), top);
    placeRightAligned(*upTime, textLeft + charactersWidth(entryFont, UpTimeColumn),
                      charactersWidth(entryFont, UpTimeColumnWidth), top);
}

int StatisticsHeadings::entryWidth(const QFontMetrics& entryFont) {
    return charactersWidth(entryFont, EntryWidth);
}

int comboTextLeft(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    // The label is drawn one pixel inside the field.
    return field.left() + 1;
}

int listTextLeft(const QListWidget& list) {
    // An entry's text keeps the focus frame's margin and one pixel more from the item's edge.
    return list.frameWidth() +
           list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
}

}  // namespace nimbrel
