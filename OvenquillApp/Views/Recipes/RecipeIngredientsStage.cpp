#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ovenquill {

// --- IngredientRow ------------------------------------------------------------------------

IngredientRow::IngredientRow(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName("ingredients.row");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(15, 10, 15, 10);
    row->setSpacing(12);
    auto* handle = new SymbolView("line.3.horizontal", SystemColors::tertiaryText(), 14, this);
    handle->setFixedSize(16, 16);
    row->addWidget(handle, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    display_ = makePlainLabel({}, textStyleFont(TextStyle::body, QFont::Medium), SystemColors::primaryText(), this);
    display_->setObjectName("ingredients.row.text");
    display_->setWordWrap(true);
    column->addWidget(display_);
    badges_ = new QWidget(this);
    badgeRow_ = new QHBoxLayout(badges_);
    badgeRow_->setContentsMargins(0, 0, 0, 0);
    badgeRow_->setSpacing(8);
    column->addWidget(badges_);
    row->addLayout(column, 1);

    auto* edit = new QToolButton(this);
    edit->setObjectName("ingredients.row.edit");
    edit->setProperty("symbol", "pencil");
    edit->setAccessibleName("Edit");
    edit->setToolTip("Edit ingredient");
    edit->setAutoRaise(true);
    edit->setIcon(SymbolIcons::icon("pencil", SystemColors::secondaryText(), 16));
    edit->setIconSize(QSize(16, 16));
    edit->setFixedSize(28, 24);
    edit->setStyleSheet(
        "QToolButton { border: none; border-radius: 6px; }"
        "QToolButton:hover { background: rgba(0,0,0,0.06); }");
    connect(edit, &QToolButton::clicked, this, [this] { actions_.onEdit(); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    menu_ = new SymbolMenuButton("ellipsis.circle", QSize(28, 24), this);
    menu_->setObjectName("ingredients.row.menu");
    menu_->setAccessibleName("Ingredient actions");
    row->addWidget(menu_, 0, Qt::AlignVCenter);
    outer->addLayout(row);

    divider_ = new Divider(BrasswickBrand::border(), this);
    outer->addWidget(divider_);
}

void IngredientRow::setIngredient(const Ingredient& ingredient, const std::vector<std::string>& groups) {
    display_->setText(qstr(ingredient.structuredDisplayText()));
    while (QLayoutItem* item = badgeRow_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    std::vector<std::string> badges = IngredientRules::badges(ingredient);
    bool hasGroup = ingredient.group && !ingredient.group->empty();
    for (std::size_t i = 0; i < badges.size(); ++i) {
        auto* badge = new QWidget(badges_);
        badge->setObjectName("ingredients.row.badge");
        badge->setProperty("text", qstr(badges[i]));
        auto* line = new QHBoxLayout(badge);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        if (i == 0 && hasGroup) {
            auto* folder = new SymbolView("folder", SystemColors::secondaryText(), 11, badge);
            folder->setFixedSize(13, 13);
            line->addWidget(folder);
        }
        line->addWidget(
            makePlainLabel(qstr(badges[i]), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), badge));
        badgeRow_->addWidget(badge);
    }
    badgeRow_->addStretch(1);
    badges_->setVisible(!badges.empty());
    rebuildMenu(groups);
}

void IngredientRow::rebuildMenu(const std::vector<std::string>& groups) {
    QMenu* menu = menu_->menu();
    // The entry that caused this rebuild may still be delivering its
    // trigger: the old entries go once control is back in the event loop.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (QMenu* submenu = action->menu()) submenu->deleteLater();
        if (action->parent() == menu) action->deleteLater();
    }
    QColor ink = SystemColors::primaryText();
    menu->addAction(SymbolIcons::icon("pencil", ink), "Edit", this, [this] { actions_.onEdit(); })
        ->setObjectName("ingredients.row.menu.edit");
    menu->addAction(SymbolIcons::icon("plus.square.on.square", ink), "Duplicate", this,
                    [this] { actions_.onDuplicate(); })
        ->setObjectName("ingredients.row.menu.duplicate");
    QMenu* move = menu->addMenu(SymbolIcons::icon("folder", ink), "Move to Group");
    move->setObjectName("ingredients.row.menu.move");
    move->addAction("Ungrouped", this, [this] { actions_.onMoveToGroup(std::nullopt); })
        ->setObjectName("ingredients.row.menu.ungrouped");
    if (groups.empty()) {
        QAction* hint = move->addAction("Create a group while editing an ingredient");
        hint->setEnabled(false);
    }
    for (const auto& group : groups) {
        QAction* action =
            move->addAction(menuText(qstr(group)), this, [this, group] { actions_.onMoveToGroup(group); });
        action->setObjectName("ingredients.row.menu.group");
        action->setData(qstr(group));
    }
    menu->addSeparator();
    menu->addAction(SymbolIcons::icon("trash", SystemColors::red()), "Delete", this, [this] { actions_.onDelete(); })
        ->setObjectName("ingredients.row.menu.delete");
}

void IngredientRow::setDividerShown(bool shown) { divider_->setVisible(shown); }

QString IngredientRow::displayText() const { return display_->text(); }

QStringList IngredientRow::badgeTexts() const {
    QStringList texts;
    for (int i = 0; i < badgeRow_->count(); ++i) {
        if (QWidget* w = badgeRow_->itemAt(i)->widget()) texts << w->property("text").toString();
    }
    return texts;
}

void IngredientRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) actions_.onEdit();
}

// --- RecipeIngredientsStage ------------------------------------------------------------------

RecipeIngredientsStage::RecipeIngredientsStage(StudioModel& model, QWidget* parent)
    : RecipeStagePage(parent), model_(model) {
    setObjectName("stage.ingredients");
    ListStageColumn stage = makeListStageColumn(
        this, "Ingredients", "Build your mise en place and arrange ingredients by recipe component.", "Add Ingredient");
    QWidget* content = stage.content;
    QVBoxLayout* column = stage.column;
    stage.add->setObjectName("ingredients.add");
    connect(stage.add, &QAbstractButton::clicked, this, [this] {
        emit editorRequested(IngredientEditorRequest{Uuid::random(), blankIngredient(), true});
    });

    card_ = makeCard(content);
    card_->setObjectName("ingredients.card");
    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(0, 7, 0, 7);
    cardColumn->setSpacing(0);
    empty_ = new QWidget(card_);
    empty_->setObjectName("ingredients.empty");
    fillEmptyList(empty_, "leaf", "No ingredients yet",
                  "Add the first ingredient with its amount, measure, prep and recipe component.");
    cardColumn->addWidget(empty_);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    cardColumn->addLayout(list_);
    column->addWidget(card_);
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeIngredientsStage::reconcile);
    reconcile();
}

void RecipeIngredientsStage::reconcile() {
    const auto& ingredients = model_.session().project().recipe.ingredients;
    std::vector<std::string> groups = IngredientRules::componentGroups(ingredients);

    std::vector<Uuid> order;
    std::map<Uuid, IngredientRow*> kept;
    for (const Ingredient& ingredient : ingredients) {
        // A repeated id (a hand-edited file) is listed once.
        if (kept.count(ingredient.id)) continue;
        IngredientRow* row = nullptr;
        if (auto it = rows_.find(ingredient.id); it != rows_.end()) {
            row = it->second;
            rows_.erase(it);
        } else {
            Uuid id = ingredient.id;
            IngredientRow::Actions actions;
            actions.onEdit = [this, id] {
                const auto& list = model_.session().project().recipe.ingredients;
                auto found = std::find_if(list.begin(), list.end(), [&](const Ingredient& i) { return i.id == id; });
                if (found != list.end()) emit editorRequested(IngredientEditorRequest{Uuid::random(), *found, false});
            };
            actions.onDuplicate = [this, id] { model_.recipeActions().duplicateIngredient(id); };
            actions.onMoveToGroup = [this, id](const std::optional<std::string>& group) {
                model_.recipeActions().moveIngredient(id, group);
            };
            actions.onDelete = [this, id] { model_.recipeActions().removeIngredient(id); };
            row = new IngredientRow(std::move(actions), card_);
            row->setProperty("ingredientID", QString::fromStdString(id.toString()));
        }
        row->setIngredient(ingredient, groups);
        kept[ingredient.id] = row;
        order.push_back(ingredient.id);
    }
    // Rows of ingredients that are gone.
    discardRows(rows_, list_);
    rows_ = std::move(kept);

    if (order != order_) {
        for (const auto& [id, row] : rows_) list_->removeWidget(row);
        for (const Uuid& id : order) list_->addWidget(rows_[id]);
        order_ = order;
    }
    for (std::size_t i = 0; i < order_.size(); ++i) rows_[order_[i]]->setDividerShown(i + 1 < order_.size());
    empty_->setVisible(order_.empty());
}

IngredientRow* RecipeIngredientsStage::row(const Uuid& id) const { return rowFor(rows_, id); }

std::vector<IngredientRow*> RecipeIngredientsStage::rows() const { return rowsInOrder(rows_, order_); }

}  // namespace ovenquill
