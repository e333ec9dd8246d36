#pragma once

class QComboBox;
class QFontMetrics;
class QLabel;
class QListWidget;

namespace nimbrel {

// The headings "name", "latency" and "up time" over the remailer entries of a list or selector.
// The entries are laid out in characters of a fixed-pitch font (the address column, then the
// latency and the up time, both right-aligned), so the headings are placed by that font's
// character width: "name" over the address, "latency" and "up time" right-aligned with their
// figures. textLeft is the x of the entries' first character and top the headings' y, both in
// the labels' parent.
struct StatisticsHeadings {
    QLabel* name;
    QLabel* latency;
    QLabel* upTime;

    void place(int textLeft, int top, const QFontMetrics& entryFont) const;
    // The width of a whole entry in that font.
    static int entryWidth(const QFontMetrics& entryFont);
};

// Where a drop-down list draws the first character of its current entry, in its own
// coordinates.
int comboTextLeft(const QComboBox& combo);

// Where a list box draws the first character of its entries, in its own coordinates.
int listTextLeft(const QListWidget& list);

}  // namespace nimbrel
