#pragma once

// The rows of the Ingredients page, top to bottom. A recipe may list
// thousands of ingredients, so only the rows in and near the scroll area's
// view are made; every other ingredient counts with the height its row would
// have, so the page scrolls and sizes as if every row were there. A row that
// holds the keyboard focus is kept wherever it is.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/Uuid.h"
#endif

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class QScrollArea;

namespace ovenquill {

class IngredientRow;

class IngredientRowList : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<IngredientRow*(const Uuid& id, QWidget* parent)>;

    // `scroll` is the scroll area the list is in; `makeRow` makes the row of
    // an ingredient, with the list as its parent.
    IngredientRowList(QScrollArea* scroll, MakeRow makeRow, QWidget* parent = nullptr);
    ~IngredientRowList() override;

    // The ingredients to list, in order and one per id, with the component
    // groups every row offers. Rows of ingredients that stay keep their
    // widgets; those of ingredients that are gone are dropped.
    void setIngredients(std::vector<Ingredient> ingredients, std::vector<std::string> groups);

    std::size_t count() const { return entries_.size(); }
    // The row of an ingredient, when it is made.
    IngredientRow* row(const Uuid& id) const;
    // The rows made, in the order shown.
    std::vector<IngredientRow*> rows() const;
    // Where the row of the ingredient at `index` is, or would be.
    QRect rowRect(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shapes a row's badge line comes in, which is all its height
    // depends on beside its text.
    enum class BadgeKind { none, plain, group };
    struct Height {
        int width = -1;
        int withDivider = 0;
        int withoutDivider = 0;  // as the last row
    };
    struct Entry {
        Ingredient ingredient;
        QString text;
        BadgeKind badges = BadgeKind::none;
        mutable std::array<Height, 2> heights;  // at the last two widths measured
    };

    // The heights of an entry's row at `width`, when known.
    const Height* knownHeight(const Entry& entry, int width) const;
    const Height& measuredHeight(const Entry& entry, int width) const;
    Height measure(const Entry& entry, int width) const;
    int labelWidth(int width) const;
    int rowHeight(int width, int labelHeight, BadgeKind kind, bool divider) const;
    IngredientRow& measuringRow(std::size_t which) const;
    int estimatedHeight() const;
    // The tops of the rows at the list's width, and the end of the last.
    const std::vector<int>& tops() const;
    void forgetHeights();
    void placeRows();

    QScrollArea* scroll_;
    MakeRow makeRow_;
    std::vector<Entry> entries_;
    std::vector<std::string> groups_;
    std::map<Uuid, IngredientRow*> made_;
    // Rows of their own, never shown, to measure with: one of each badge shape.
    mutable std::array<std::unique_ptr<IngredientRow>, 3> measuring_;
    mutable std::map<int, int> labelWidths_;
    mutable std::map<std::tuple<int, int, int, bool>, int> rowHeights_;
    mutable std::vector<int> tops_{0};
    mutable int topsWidth_ = -1;
    bool placing_ = false;
};

}  // namespace ovenquill
