#pragma once

// The Ingredients page of the workflow: the recipe's ingredients in stored
// order, one row each, with adding, editing, duplicating, moving to a
// component group and deleting.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/IngredientDraft.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

#include <QToolButton>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QHBoxLayout;
class QMenu;
class QVBoxLayout;

namespace ovenquill {

class Divider;

// One of a row's small buttons: an icon that shows a light fill under the
// pointer, painted by itself (the page may hold thousands).
class RowIconButton : public QToolButton {
    Q_OBJECT
public:
    RowIconButton(const QString& symbol, int iconSize, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One ingredient line with its actions. The stage hands it the ingredient,
// the group names to offer and one callback per action; it keeps what it
// shows, so handing it the same again changes nothing. Its menu is made
// when it is first opened.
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
    QToolButton* editButton() const { return edit_; }
    QToolButton* menuButton() const { return menuButton_; }
    // The row's menu with its entries for the groups last handed over.
    QMenu* menu();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showBadges(const Ingredient& ingredient);
    void rebuildMenu();

    Actions actions_;
    std::optional<Ingredient> shown_;
    std::vector<std::string> groups_;
    bool menuCurrent_ = false;  // the menu's entries are those of groups_
    QLabel* display_ = nullptr;
    QWidget* badges_ = nullptr;
    QHBoxLayout* badgeRow_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    Divider* divider_ = nullptr;
    bool dividerShown_ = true;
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
    IngredientRow* makeRow(const Uuid& id);
    // Puts the rows in `order`, moving as few as it can.
    void arrange(const std::vector<Uuid>& order);

    StudioModel& model_;
    QWidget* card_ = nullptr;
    QWidget* empty_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::map<Uuid, IngredientRow*> rows_;
    std::vector<Uuid> order_;
};

}  // namespace ovenquill
