#pragma once

// The Ingredients page of the workflow: the recipe's ingredients in stored
// order, one row each, with adding, editing, duplicating, moving to a
// component group and deleting.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/IngredientDraft.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

#include <functional>
#include <map>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace ovenquill {

class Divider;
class SymbolMenuButton;

// One ingredient line with its actions. It holds no state; the stage hands
// it the ingredient, the group names to offer and one callback per action.
class IngredientRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onEdit;
        std::function<void()> onDuplicate;
        std::function<void(const std::optional<std::string>&)> onMoveToGroup;  // nothing: ungrouped
        std::function<void()> onDelete;
    };

    IngredientRow(Actions actions, QWidget* parent = nullptr);
    void setIngredient(const Ingredient& ingredient, const std::vector<std::string>& groups);
    void setDividerShown(bool shown);

    QString displayText() const;
    QStringList badgeTexts() const;
    SymbolMenuButton* menuButton() const { return menu_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void rebuildMenu(const std::vector<std::string>& groups);

    Actions actions_;
    QLabel* display_ = nullptr;
    QWidget* badges_ = nullptr;
    QHBoxLayout* badgeRow_ = nullptr;
    SymbolMenuButton* menu_ = nullptr;
    Divider* divider_ = nullptr;
};

class RecipeIngredientsStage : public RecipeStagePage {
    Q_OBJECT
public:
    explicit RecipeIngredientsStage(StudioModel& model, QWidget* parent = nullptr);

    // The row of an ingredient, when it is listed.
    IngredientRow* row(const Uuid& id) const;
    // The rows in the order shown.
    std::vector<IngredientRow*> rows() const;

signals:
    // Add or edit: the workflow opens the ingredient editor for the request.
    void editorRequested(const IngredientEditorRequest& request);

private:
    void reconcile();

    StudioModel& model_;
    QWidget* card_ = nullptr;
    QWidget* empty_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::map<Uuid, IngredientRow*> rows_;
    std::vector<Uuid> order_;
};

}  // namespace ovenquill
