/*
 * Works out the Tab order of a widget tree from its layouts and moves the focus along it. The list
 * of stops is built anew on every request by a depth-first walk, in which a widget comes before
 * what it contains, so nothing has to be updated when controls are added, hidden or disabled.
 * Picking the next stop is an index step in that list, and moving the focus adds the scrolling.
 */
#include "OvenquillApp/Views/Shared/TabOrder.h"

#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace ovenquill {

namespace {

// A widget with a focus proxy is left out, since focus given to it goes to the proxy, which is
// judged as a stop by itself.
bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && !widget->focusProxy();
}

void addLaidOut(QLayout* layout, QList<QWidget*>& out) {
    QList<int> items;
    for (int index = 0; index < layout->count(); ++index) items << index;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        auto cell = [grid](int index) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            return std::pair{row, column};
        };
        // Layout indices follow the order of adding, so a grid is sorted by row, then column:
        // items added at (1,0), (0,1), (0,0) come out as 2, 1, 0.
        std::stable_sort(items.begin(), items.end(), [&cell](int a, int b) { return cell(a) < cell(b); });
    }
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)) {
        std::reverse(items.begin(), items.end());
    }
    for (int index : items) {
        QLayoutItem* item = layout->itemAt(index);
        if (QWidget* widget = item->widget()) {
            out << widget;
        } else if (QLayout* inner = item->layout()) {
            addLaidOut(inner, out);
        }
    }
}

// The child widgets of `parent` in the order it shows them: those of its
// layout (or splitter) first, then any placed by hand, as made.
QList<QWidget*> childrenInLayoutOrder(QWidget* parent) {
    QList<QWidget*> ordered;
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        for (int index = 0; index < splitter->count(); ++index) ordered << splitter->widget(index);
    } else if (QLayout* layout = parent->layout()) {
        addLaidOut(layout, ordered);
    }
    // Nested layouts place widgets of the same parent; a widget that has another parent is reached
    // through that one.
    ordered.removeIf([parent](QWidget* widget) { return widget->parentWidget() != parent; });
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !ordered.contains(widget)) ordered << widget;
    }
    return ordered;
}

void addStops(QWidget* parent, QList<QWidget*>& stops) {
    for (QWidget* child : childrenInLayoutOrder(parent)) {
        if (child->isWindow() || child->isHidden()) continue;
        if (isTabStop(child)) stops << child;
        addStops(child, stops);
    }
}

}  // namespace

QList<QWidget*> tabStopsInLayoutOrder(QWidget* root) {
    QList<QWidget*> stops;
    if (root->isVisible()) addStops(root, stops);
    return stops;
}

QWidget* nextTabStop(QWidget* root, QWidget* current, bool forward) {
    const QList<QWidget*> stops = tabStopsInLayoutOrder(root);
    if (stops.isEmpty()) return nullptr;
    qsizetype at = current ? stops.indexOf(current) : -1;
    if (at < 0) return forward ? stops.first() : stops.last();
    qsizetype count = stops.size();
    // With three stops, going back from index 0 gives (0 + 2) % 3 = 2; adding count - 1 keeps the
    // sum from going negative.
    return stops[(at + (forward ? 1 : count - 1)) % count];
}

bool moveFocusInLayoutOrder(QWidget* root, bool forward) {
    QWidget* target = nextTabStop(root, root->window()->focusWidget(), forward);
    if (!target) return false;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* above = target->parentWidget(); above && above != root; above = above->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(above)) scroll->ensureWidgetVisible(target, 0, 0);
    }
    return true;
}

}  // namespace ovenquill
