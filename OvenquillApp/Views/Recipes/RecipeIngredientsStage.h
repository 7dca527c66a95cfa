#pragma once

// The Ingredients page of the workflow: the recipe's ingredients in stored
// order, one row each, with adding, editing, duplicating, moving to a
// component group and deleting.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/IngredientDraft.h"
#include "OvenquillApp/Views/Recipes/IngredientRow.h"
#include "OvenquillApp/Views/Recipes/IngredientRowList.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

namespace ovenquill {

class RecipeIngredientsStage : public RecipeStagePage {
    Q_OBJECT
public:
    explicit RecipeIngredientsStage(StudioModel& model, QWidget* parent = nullptr);

    // The row of an ingredient, when it is in or near the view.
    IngredientRow* row(const Uuid& id) const { return list_->row(id); }
    // The rows made (those in and near the view), in the order shown.
    std::vector<IngredientRow*> rows() const { return list_->rows(); }
    IngredientRowList* list() const { return list_; }

signals:
    // Add or edit: the workflow opens the ingredient editor for the request.
    void editorRequested(const IngredientEditorRequest& request);

private:
    void reconcile();
    IngredientRow* makeRow(const Uuid& id, QWidget* parent);

    StudioModel& model_;
    QWidget* card_ = nullptr;
    QWidget* empty_ = nullptr;
    IngredientRowList* list_ = nullptr;
};

}  // namespace ovenquill
