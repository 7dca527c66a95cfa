/*
 * Arranges items in equal columns whose number follows the width. Measuring and placing share one
 * routine, arrange(): heightForWidth() runs it without touching the items and setGeometry() runs
 * it again to place them, so the height asked for matches the height used. The layout owns its
 * items until takeAt() hands them out.
 */
#include "OvenquillApp/Views/Shared/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace ovenquill {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(minimumColumnWidth), columnSpacing_(columnSpacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt() gives up ownership, so each item is deleted here; it returns null once the list is
// empty, which ends the loop.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

int AdaptiveGridLayout::columnCount(int width) const {
    // The last column needs no gap after it, so one gap is added to the width before dividing.
    // With columns of 200 and gaps of 10, a width of 630 gives 640 / 210 = 3. A width too small
    // for one column still gives 1, which also keeps arrange() from dividing by zero.
    int columns = (width + columnSpacing_) / std::max(1, minimumColumnWidth_ + columnSpacing_);
    return std::max(1, columns);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.append(item); }

int AdaptiveGridLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGridLayout::sizeHint() const {
    int width = minimumColumnWidth_ * 2 + columnSpacing_;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    QMargins m = contentsMargins();
    return QSize(minimumColumnWidth_ + m.left() + m.right(), 0);
}

int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QMargins m = contentsMargins();
    QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int columns = columnCount(area.width());
    double columnWidth = (area.width() - columnSpacing_ * (columns - 1)) / static_cast<double>(columns);
    int y = area.y();
    QList<QLayoutItem*> visible;
    for (auto* item : items_) {
        // Empty items, such as hidden widgets, take no cell, so the later ones move up.
        if (!item->isEmpty()) visible.append(item);
    }
    for (int start = 0; start < visible.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, static_cast<int>(visible.size())); ++i) {
            auto* item = visible.at(i);
            int w = static_cast<int>(columnWidth);
            int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, h, item->minimumSize().height()});
        }
        if (apply) {
            for (int i = start; i < std::min<int>(start + columns, static_cast<int>(visible.size())); ++i) {
                int column = i - start;
                // The position comes from the unrounded column width, so rounding does not add up
                // across a row: at width 630 with three columns, the third starts at 2 * 213.33,
                // cut to 426.
                int x = area.x() + static_cast<int>(column * (columnWidth + columnSpacing_));
                visible.at(i)->setGeometry(QRect(x, y, static_cast<int>(columnWidth), rowHeight));
            }
        }
        y += rowHeight + rowSpacing_;
    }
    // The loop adds a gap after each row; the one after the last row is taken off again.
    if (!visible.isEmpty()) y -= rowSpacing_;
    return y - rect.y() + m.bottom();
}

}  // namespace ovenquill
