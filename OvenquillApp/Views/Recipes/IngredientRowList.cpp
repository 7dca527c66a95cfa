/*
 * Makes row widgets for the ingredients in or near the view instead of for a whole long list.
 * setIngredients turns each ingredient into an entry, tops() sums the entries' heights into row
 * positions, and placeRows makes, reuses or drops widgets by those positions when the list is
 * shown, moved, resized or scrolled. Heights come from rows that are never shown and are cached by
 * width. A topsWidth_ of -1 marks the positions as out of date, so a change to the entries or
 * their heights must reset it before rows are placed again.
 */
#include "OvenquillApp/Views/Recipes/IngredientRowList.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/IngredientRow.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Shared/Accessibility.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <optional>
#include <set>

namespace ovenquill {

namespace {

// A layout of a widget that is never shown is never laid out again, so its
// inner layouts keep the sizes they worked out until told to forget them.
void forgetLaidOutSizes(QLayoutItem* item) {
    item->invalidate();
    // The walk enters nested layouts but stops at widgets, whose layout items return null here.
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i) forgetLaidOutSizes(layout->itemAt(i));
    }
}

QString countText(std::size_t count) {
    return count == 1 ? QString("1 ingredient") : QString("%1 ingredients").arg(count);
}

}  // namespace

IngredientRowList::IngredientRowList(QScrollArea* scroll, MakeRow makeRow, QWidget* parent)
    : QWidget(parent), scroll_(scroll), makeRow_(std::move(makeRow)) {
    setObjectName("ingredients.list");
    // A screen reader finds only the rows that are made: the list tells how
    // many there are in all, and each row where it is among them.
    presentWithRole(this, QAccessible::List);
    setAccessibleName("Ingredients");
    setAccessibleDescription(countText(0));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (scroll_) {
        scroll_->viewport()->installEventFilter(this);
        connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    }
}

// Defined here because destroying the unique_ptrs in measuring_ needs the complete IngredientRow,
// which the header only declares.
IngredientRowList::~IngredientRowList() = default;

void IngredientRowList::setIngredients(std::vector<Ingredient> ingredients, std::vector<std::string> groups) {
    // What was measured for an ingredient holds while its row looks the same.
    std::map<Uuid, std::size_t> before;
    for (std::size_t i = 0; i < entries_.size(); ++i) before.emplace(entries_[i].ingredient.id, i);
    std::vector<Entry> entries;
    entries.reserve(ingredients.size());
    for (Ingredient& ingredient : ingredients) {
        Entry entry;
        entry.text = IngredientRow::labelFor(ingredient);
        const std::vector<std::string> badges = IngredientRules::badges(ingredient);
        entry.badges = badges.empty()                                   ? BadgeKind::none
                       : ingredient.group && !ingredient.group->empty() ? BadgeKind::group
                                                                        : BadgeKind::plain;
        if (auto it = before.find(ingredient.id); it != before.end()) {
            const Entry& old = entries_[it->second];
            // A changed text or badge shape leaves the new entry's heights unset, so it is
            // measured again. Editing one of 1000 ingredients thus costs one new measurement at
            // the current width.
            if (old.text == entry.text && old.badges == entry.badges) entry.heights = old.heights;
        }
        entry.ingredient = std::move(ingredient);
        entries.push_back(std::move(entry));
    }
    entries_ = std::move(entries);
    groups_ = std::move(groups);
    topsWidth_ = -1;
    if (const QString count = countText(entries_.size()); accessibleDescription() != count)
        setAccessibleDescription(count);

    // Rows of ingredients that are gone.
    std::set<Uuid> listed;
    for (const Entry& entry : entries_) listed.insert(entry.ingredient.id);
    for (auto it = made_.begin(); it != made_.end();) {
        if (listed.count(it->first)) {
            ++it;
            continue;
        }
        // Hidden at once, because deleteLater leaves the widget among the children until the event
        // loop runs, and placeRows skips hidden ones.
        it->second->hide();
        it->second->deleteLater();
        it = made_.erase(it);
    }
    placeRows();
    updateGeometry();
}

IngredientRow* IngredientRowList::row(const Uuid& id) const {
    auto it = made_.find(id);
    return it == made_.end() ? nullptr : it->second;
}

std::vector<IngredientRow*> IngredientRowList::rows() const {
    std::vector<IngredientRow*> out;
    for (const Entry& entry : entries_) {
        if (IngredientRow* made = row(entry.ingredient.id)) out.push_back(made);
    }
    return out;
}

QRect IngredientRowList::rowRect(std::size_t index) const {
    const std::vector<int>& top = tops();
    // tops() holds one value more than there are rows: heights 40, 40 and 39 give 0, 40, 80, 119.
    // Index 2 yields top 80 and height 39; index 3 is past the end and yields an empty rectangle.
    if (index + 1 >= top.size()) return {};
    return QRect(0, top[index], width(), top[index + 1] - top[index]);
}

// --- Measuring --------------------------------------------------------------------------------

IngredientRow& IngredientRowList::measuringRow(std::size_t which) const {
    std::unique_ptr<IngredientRow>& row = measuring_[which];
    // The index is the BadgeKind value. With no parent to inherit from, the row is given the
    // list's font, and it is polished by hand because it is never shown.
    if (!row) {
        row = std::make_unique<IngredientRow>(IngredientRow::Actions{});
        row->setObjectName("ingredients.measure");
        row->setFont(font());
        Ingredient sample;
        sample.name = Text("sample");
        if (which == static_cast<std::size_t>(BadgeKind::plain)) sample.toTaste = true;
        if (which == static_cast<std::size_t>(BadgeKind::group)) sample.group = Text("sample");
        row->setIngredient(sample, {});
        row->ensurePolished();
    }
    return *row;
}

// The width a row of `width` gives its text.
int IngredientRowList::labelWidth(int width) const {
    auto it = labelWidths_.find(width);
    if (it != labelWidths_.end()) return it->second;
    // A layout pass on the row without badges shows how much width its other parts leave for the
    // text, whatever the text is.
    IngredientRow& row = measuringRow(static_cast<std::size_t>(BadgeKind::none));
    row.textLabel()->setText("sample");
    forgetLaidOutSizes(row.layout());
    row.layout()->setGeometry(QRect(0, 0, width, row.heightForWidth(width)));
    const int text = row.textLabel()->width();
    labelWidths_.emplace(width, text);
    return text;
}

// The height of a row of `width` whose text is `labelHeight` high.
int IngredientRowList::rowHeight(int width, int labelHeight, BadgeKind kind, bool divider) const {
    // The key holds the label's height, not its text, so rows of equal shape share a result: 1000
    // one-line ingredients at one width need at most 6 layouts (three badge kinds, with and
    // without divider).
    const auto key = std::tuple{width, labelHeight, static_cast<int>(kind), divider};
    auto it = rowHeights_.find(key);
    if (it != rowHeights_.end()) return it->second;
    IngredientRow& row = measuringRow(static_cast<std::size_t>(kind));
    QLabel* label = row.textLabel();
    label->setFixedHeight(labelHeight);
    row.setDividerShown(divider);
    forgetLaidOutSizes(row.layout());
    const int height = row.heightForWidth(width);
    // The row is shared with later measurements, so its label and divider go back to their normal
    // state.
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    row.setDividerShown(true);
    forgetLaidOutSizes(row.layout());
    rowHeights_.emplace(key, height);
    return height;
}

IngredientRowList::Height IngredientRowList::measure(const Entry& entry, int width) const {
    const int text = labelWidth(width);
    // The text wraps at the label's width, not the row's, so its height is asked for there. Both
    // divider cases are measured together, because an entry can become or stop being the last row
    // while its kept heights still hold.
    QLabel* label = measuringRow(0).textLabel();
    label->setText(entry.text);
    const int labelHeight = label->heightForWidth(text);
    return {width, rowHeight(width, labelHeight, entry.badges, true),
            rowHeight(width, labelHeight, entry.badges, false)};
}

const IngredientRowList::Height* IngredientRowList::knownHeight(const Entry& entry, int width) const {
    for (const Height& height : entry.heights) {
        if (height.width == width) return &height;
    }
    return nullptr;
}

const IngredientRowList::Height& IngredientRowList::measuredHeight(const Entry& entry, int width) const {
    if (const Height* known = knownHeight(entry, width)) return *known;
    auto& kept = entry.heights;
    // The newest width goes first: after 600 and then 620 the slots hold 620 and 600, so going
    // back to 600 measures nothing. A third width pushes 600 out.
    kept[1] = kept[0];
    kept[0] = measure(entry, width);
    return kept[0];
}

const std::vector<int>& IngredientRowList::tops() const {
    const int at = width();
    if (topsWidth_ != at) {
        // Starting with 0 keeps the vector from being empty, so back() is the total height even
        // without ingredients.
        tops_.assign(1, 0);
        tops_.reserve(entries_.size() + 1);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Height& height = measuredHeight(entries_[i], at);
            tops_.push_back(tops_.back() + (i + 1 < entries_.size() ? height.withDivider : height.withoutDivider));
        }
        topsWidth_ = at;
    }
    return tops_;
}

int IngredientRowList::estimatedHeight() const {
    // Positions that still stand are used even if they belong to another width; otherwise each row
    // counts as one without badges.
    if (topsWidth_ >= 0) return tops_.back();
    if (entries_.empty()) return 0;
    return static_cast<int>(entries_.size()) * measuringRow(0).sizeHint().height();
}

// Layouts ask for heights at widths the list may never be given; only the
// width it has is measured (once it is shown), and other widths get the
// height at that width, or an estimate until the list is first placed.
int IngredientRowList::heightForWidth(int width) const {
    if (width == topsWidth_) return tops_.back();
    int total = 0;
    bool known = true;
    // Sums heights already kept for this width and stops at the first entry without one. An empty
    // list stays known and gives 0.
    for (std::size_t i = 0; i < entries_.size() && known; ++i) {
        const Height* height = knownHeight(entries_[i], width);
        known = height != nullptr;
        if (known) total += i + 1 < entries_.size() ? height->withDivider : height->withoutDivider;
    }
    if (known) return total;
    if (width == this->width() && isVisible()) return tops().back();
    return estimatedHeight();
}

QSize IngredientRowList::sizeHint() const { return {0, estimatedHeight()}; }

QSize IngredientRowList::minimumSizeHint() const { return {0, 0}; }

void IngredientRowList::forgetHeights() {
    for (auto& row : measuring_) row.reset();
    for (Entry& entry : entries_) entry.heights = {};
    labelWidths_.clear();
    rowHeights_.clear();
    topsWidth_ = -1;
    updateGeometry();
}

// --- Placing ----------------------------------------------------------------------------------

bool IngredientRowList::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // Given a height worked out at another width: ask for the right one.
            if (isVisible() && tops().back() != height()) updateGeometry();
            placeRows();
            break;
        case QEvent::Move:
        case QEvent::Show:
            placeRows();
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            forgetHeights();
            placeRows();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool IngredientRowList::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) placeRows();
    return QWidget::eventFilter(watched, event);
}

// Makes the rows in and near the view (a view's height above and below it),
// drops the others and puts each where it belongs.
void IngredientRowList::placeRows() {
    // Making, moving and showing rows can send events that lead back here; placing_ keeps such a
    // nested run from changing made_ halfway through this one.
    if (placing_ || !isVisible() || width() <= 0) return;
    placing_ = true;
    const std::vector<int>& top = tops();
    QRect view(0, 0, width(), 800);
    if (scroll_ && scroll_->viewport()->isAncestorOf(this)) {
        QWidget* viewport = scroll_->viewport();
        view = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    }
    const int reach = std::max(view.height(), 400);
    // With a 600 pixel viewport scrolled 1000 pixels into a long list of 40 pixel rows, these are
    // 400 and 2199. Row 10 is the first to end below 400 (at 440) and row 55 the first to start at
    // or after 2199 (at 2200), so rows 10 to 54 are made.
    const int from = view.top() - reach, to = view.bottom() + reach;
    // The first row that ends below `from`, and the first that starts at or after `to`.
    const auto first = static_cast<std::size_t>(std::upper_bound(top.begin() + 1, top.end(), from) - (top.begin() + 1));
    // Skipping the first value of top leaves the rows' ends, skipping the last leaves their
    // starts. For an empty list both ranges are empty and both results are 0.
    const auto last = static_cast<std::size_t>(std::lower_bound(top.begin(), top.end() - 1, to) - top.begin());

    // The row that holds the keyboard focus stays, wherever it is.
    std::optional<std::size_t> focused;
    if (QWidget* focus = QApplication::focusWidget()) {
        for (const auto& [id, made] : made_) {
            if (!made->isAncestorOf(focus)) continue;
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].ingredient.id == id) focused = i;
            }
        }
    }
    std::map<Uuid, IngredientRow*> placed;
    std::vector<IngredientRow*> order;
    auto place = [&](std::size_t i) {
        const Uuid& id = entries_[i].ingredient.id;
        IngredientRow* row = nullptr;
        // A reused row is taken out of made_, so what remains there after placing is what must go.
        if (auto old = made_.find(id); old != made_.end()) {
            row = old->second;
            made_.erase(old);
        } else {
            row = makeRow_(id, this);
        }
        row->setIngredient(entries_[i].ingredient, groups_);
        row->setDividerShown(i + 1 < entries_.size());
        row->setPlace(i, entries_.size());
        row->setGeometry(0, top[i], width(), top[i + 1] - top[i]);
        if (row->isHidden()) row->show();
        placed.emplace(id, row);
        order.push_back(row);
    };
    // A focused row outside the range goes before or after it, so that order stays sorted by
    // index.
    if (focused && *focused < first) place(*focused);
    for (std::size_t i = first; i < last; ++i) place(i);
    if (focused && *focused >= last) place(*focused);
    for (auto& [id, row] : made_) {
        row->hide();
        row->deleteLater();
    }
    made_ = std::move(placed);

    // Tab goes through rows placed by hand in the order they have among the
    // list's children: keep that the order shown.
    std::vector<IngredientRow*> children;
    for (QObject* child : this->children()) {
        // Dropped rows still wait here for deletion; being hidden, they are not counted.
        if (auto* made = qobject_cast<IngredientRow*>(child); made && !made->isHidden()) children.push_back(made);
    }
    if (children != order) {
        // raise() moves a widget to the end of its parent's children, so raising from top to
        // bottom leaves them in the order shown.
        for (IngredientRow* row : order) row->raise();
    }
    placing_ = false;
}

}  // namespace ovenquill
