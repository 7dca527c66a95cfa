#pragma once

// One line of the Ingredients page: the ingredient's text and badges, with
// its edit button and its menu of actions.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillCore/Recipe.h"
#endif

#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QHBoxLayout;
class QMenu;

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
    // The text a row shows for an ingredient (`labelText` in the row's font).
    static QString labelFor(const Ingredient& ingredient);
    void setDividerShown(bool shown);
    // Where the row is in the whole list (of which only some rows are made),
    // as a screen reader tells it: "3 of 12".
    void setPlace(std::size_t index, std::size_t count);

    QString displayText() const;
    QStringList badgeTexts() const;
    QToolButton* editButton() const { return edit_; }
    QToolButton* menuButton() const { return menuButton_; }
    QLabel* textLabel() const { return display_; }
    // The row's menu with its entries for the groups last handed over.
    QMenu* menu();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showText(const QString& text);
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

}  // namespace ovenquill
