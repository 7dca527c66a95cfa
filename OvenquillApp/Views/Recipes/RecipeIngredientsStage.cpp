/*
 * Shows the recipe's ingredients as rows and turns clicks into editor requests or recipe actions.
 * The page never edits its rows directly: an action goes to the model, the session announces the
 * change, and `reconcile` hands the current ingredients to the row list. Adding and editing
 * differ, as they only emit a request that carries an ingredient, with a flag that is true for a
 * new one.
 */
#include "OvenquillApp/Views/Recipes/RecipeIngredientsStage.h"

#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace ovenquill {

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
    // The list calls back here when it needs a row, so `makeRow` can run long after construction.
    list_ = new IngredientRowList(
        stage.scroll, [this](const Uuid& id, QWidget* parent) { return makeRow(id, parent); }, card_);
    cardColumn->addWidget(list_);
    column->addWidget(card_);
    column->addStretch(1);

    connect(&model_.session(), &ProjectSession::projectChanged, this, &RecipeIngredientsStage::reconcile);
    // The first fill has to come last, since it uses both the empty notice and the list made
    // above.
    reconcile();
}

IngredientRow* RecipeIngredientsStage::makeRow(const Uuid& id, QWidget* parent) {
    IngredientRow::Actions actions;
    actions.onEdit = [this, id] {
        const auto& list = model_.session().project().recipe.ingredients;
        // The ingredient is looked up at click time because the row keeps only its id. The editor
        // therefore gets the stored values of that moment, and a click for an ingredient that is
        // gone does nothing.
        auto found = std::find_if(list.begin(), list.end(), [&](const Ingredient& i) { return i.id == id; });
        if (found != list.end()) emit editorRequested(IngredientEditorRequest{Uuid::random(), *found, false});
    };
    actions.onDuplicate = [this, id] { model_.recipeActions().duplicateIngredient(id); };
    actions.onMoveToGroup = [this, id](const std::optional<std::string>& group) {
        model_.recipeActions().moveIngredient(id, group);
    };
    actions.onDelete = [this, id] { model_.recipeActions().removeIngredient(id); };
    auto* row = new IngredientRow(std::move(actions), parent);
    row->setProperty("ingredientID", QString::fromStdString(id.toString()));
    return row;
}

// Rows are kept by ingredient id: a change updates the rows whose ingredient
// changed, makes rows for new ones and drops those of removed ones; the rest
// keep their widgets, focus and place.
void RecipeIngredientsStage::reconcile() {
    const auto& ingredients = model_.session().project().recipe.ingredients;
    std::vector<Ingredient> listed;
    listed.reserve(ingredients.size());
    std::set<Uuid> seen;
    // The first of several equal ids wins: A, B, A is listed as A, B. One id can then never ask
    // for two rows.
    for (const Ingredient& ingredient : ingredients) {
        // A repeated id (a hand-edited file) is listed once.
        if (seen.insert(ingredient.id).second) listed.push_back(ingredient);
    }
    // This must stay ahead of the next line, which moves the vector away and leaves its contents
    // unspecified.
    empty_->setVisible(listed.empty());
    list_->setIngredients(std::move(listed), IngredientRules::componentGroups(ingredients));
}

}  // namespace ovenquill
