/*
 * Shows one ingredient as a row with its wrapped text, its badges, an edit button and a menu, and
 * passes what the user does to the callbacks in actions_. setIngredient() compares the new
 * ingredient with the one in shown_ and redraws only the parts that differ. The menu is made
 * lazily: new groups merely mark it as out of date, and menu() rebuilds its entries when they are
 * next wanted. Icons and text heights are cached as well, which keeps a page of many rows cheap to
 * lay out.
 */
#include "OvenquillApp/Views/Recipes/IngredientRow.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Shared/Accessibility.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

// The icons every row shows, drawn once for the page rather than once a row.
QIcon rowIcon(const QString& name, const QColor& colour, int size = 16) {
    // Shared by all rows and kept until the program ends. The key holds everything that affects
    // the drawing: a pencil in opaque black at size 16 is stored as "pencil/#ff000000/16". HexArgb
    // keeps colours apart that differ only in opacity.
    static QHash<QString, QIcon> icons;
    const QString key =
        name + QLatin1Char('/') + colour.name(QColor::HexArgb) + QLatin1Char('/') + QString::number(size);
    auto it = icons.find(key);
    if (it == icons.end()) it = icons.insert(key, SymbolIcons::icon(name, colour, size));
    return *it;
}

// The row's wrapped text. A label works out its height for a width anew on
// every layout pass (the whole page's, for any change); this one keeps the
// heights of the text it shows.
class RowTextLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        // QLabel::setText() is not virtual, so a new text cannot be caught when it is set; it is
        // noticed here, at the next question about the height.
        if (text() != heightsOf_) {
            heights_.clear();
            heightsOf_ = text();
        }
        auto it = heights_.constFind(width);
        if (it != heights_.constEnd()) return *it;
        // Bounds the cache while a window is being resized. The test comes before the insert, so
        // nine widths can be held and the tenth new one starts afresh.
        if (heights_.size() > 8) heights_.clear();
        const int height = QLabel::heightForWidth(width);
        heights_.insert(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        // Font and style change the height of the same text, which the comparison in
        // heightForWidth() cannot see.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QString heightsOf_;  // the text the heights are of
    // By width. Mutable, like the text above, because Qt asks for the height through a const
    // method.
    mutable QHash<int, int> heights_;
};

}  // namespace

RowIconButton::RowIconButton(const QString& symbol, int iconSize, QSize size, QWidget* parent) : QToolButton(parent) {
    setProperty("symbol", symbol);
    setAutoRaise(true);
    setIcon(rowIcon(symbol, SystemColors::secondaryText(), iconSize));
    setIconSize(QSize(iconSize, iconSize));
    setFixedSize(size);
    // Has Qt repaint the button when the pointer enters or leaves; paintEvent() reads underMouse()
    // and would otherwise show an old state.
    setAttribute(Qt::WA_Hover);
}

// Replaces the tool button's own drawing altogether, so background, icon and focus ring must all
// be painted here, in that order.
void RowIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? 26 : 15));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, rect(), Qt::AlignCenter, mode);
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Moved inwards by half the 1.5-pixel pen, so that the ring's outer edge is not cut off at
        // the button's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

// Builds an empty row; the text and badges come with the first setIngredient(). The callbacks are
// called without a test, so each one the user can reach has to be set.
IngredientRow::IngredientRow(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName("ingredients.row");
    presentWithRole(this, QAccessible::ListItem);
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
    auto* text = new RowTextLabel(this);
    text->setForegroundRole(QPalette::WindowText);
    text->setTextFormat(Qt::PlainText);
    text->setFont(textStyleFont(TextStyle::body, QFont::Medium));  // as `labelFor` weighs it
    setLabelColour(text, SystemColors::primaryText());
    display_ = text;
    display_->setObjectName("ingredients.row.text");
    display_->setWordWrap(true);
    column->addWidget(display_);
    badges_ = new QWidget(this);
    badgeRow_ = new QHBoxLayout(badges_);
    badgeRow_->setContentsMargins(0, 0, 0, 0);
    badgeRow_->setSpacing(8);
    // Hidden, the badge line takes no height in the column; showBadges() shows it once there is a
    // badge.
    badges_->hide();
    column->addWidget(badges_);
    row->addLayout(column, 1);

    edit_ = new RowIconButton("pencil", 16, QSize(28, 24), this);
    edit_->setObjectName("ingredients.row.edit");
    edit_->setToolTip("Edit ingredient");
    connect(edit_, &QToolButton::clicked, this, [this] { actions_.onEdit(); });
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    // The menu is made on the first press and opens under the button.
    menuButton_ = new RowIconButton("ellipsis.circle", 18, QSize(28, 24), this);
    menuButton_->setObjectName("ingredients.row.menu");
    // The open menu receives the mouse release, so the button would stay drawn as pressed if it
    // were not raised here. popup() returns at once and does not wait for a choice.
    connect(menuButton_, &QToolButton::pressed, this, [this] {
        QMenu* entries = menu();
        menuButton_->setDown(false);
        entries->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    row->addWidget(menuButton_, 0, Qt::AlignVCenter);
    outer->addLayout(row);

    divider_ = new Divider(BrasswickBrand::border(), this);
    outer->addWidget(divider_);
}

void IngredientRow::setIngredient(const Ingredient& ingredient, const std::vector<std::string>& groups) {
    // Compared before the early return below, because the groups can change while the ingredient
    // stays the same.
    if (groups != groups_) {
        groups_ = groups;
        menuCurrent_ = false;
    }
    if (shown_ && *shown_ == ingredient) return;
    // On the first call shown_ is empty, which makes both comparisons false and so fills the whole
    // row.
    const bool sameText = shown_ && shown_->structuredDisplayText() == ingredient.structuredDisplayText();
    // Equal badge texts are not enough: the folder symbol depends on the ingredient having a
    // group, so that is compared too.
    const bool sameBadges = shown_ && IngredientRules::badges(*shown_) == IngredientRules::badges(ingredient) &&
                            shown_->group.has_value() == ingredient.group.has_value();
    if (!sameText) showText(labelFor(ingredient));
    if (!sameBadges) showBadges(ingredient);
    // Stored last, since the comparisons above need the previous ingredient.
    shown_ = ingredient;
}

// The weight must be that of the font the constructor gives the label; a change to one needs the
// same change to the other.
QString IngredientRow::labelFor(const Ingredient& ingredient) {
    return labelText(qstr(ingredient.structuredDisplayText()),
                     layoutWeight(textStyleFont(TextStyle::body, QFont::Medium)));
}

// The row and its buttons read with the ingredient's text, so that a screen
// reader tells one row's "Edit" from the next.
void IngredientRow::showText(const QString& text) {
    display_->setText(text);
    setAccessibleName(text);
    edit_->setAccessibleName("Edit " + text);
    menuButton_->setAccessibleName("Actions for " + text);
}

// `index` counts from zero: index 0 with a count of 5 reads "1 of 5".
void IngredientRow::setPlace(std::size_t index, std::size_t count) {
    const QString place = QString("%1 of %2").arg(index + 1).arg(count);
    if (accessibleDescription() != place) setAccessibleDescription(place);
}

void IngredientRow::showBadges(const Ingredient& ingredient) {
    // takeAt() hands over the layout item but not its widget, so the two are deleted separately.
    // The closing stretch is an item without a widget, hence the test.
    while (QLayoutItem* item = badgeRow_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    std::vector<std::string> badges = IngredientRules::badges(ingredient);
    bool hasGroup = ingredient.group && !ingredient.group->empty();
    for (std::size_t i = 0; i < badges.size(); ++i) {
        auto* badge = new QWidget(badges_);
        badge->setObjectName("ingredients.row.badge");
        // badgeTexts() reads the text back from this property.
        badge->setProperty("text", qstr(badges[i]));
        auto* line = new QHBoxLayout(badge);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        // The folder marks the first badge whenever the group has a name, which relies on
        // IngredientRules::badges() listing the group first.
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
}

// The QMenu is made once and belongs to the row; later rebuilds exchange its entries and leave the
// pointer valid.
QMenu* IngredientRow::menu() {
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName("ingredients.row.menu.entries");
    }
    if (!menuCurrent_) rebuildMenu();
    return menu_;
}

void IngredientRow::rebuildMenu() {
    menuCurrent_ = true;
    QMenu* menu = menu_;
    // The entry that caused this rebuild may still be delivering its
    // trigger: the old entries go once control is back in the event loop.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        // The action that opens a submenu belongs to that submenu and goes with it. This is why
        // the next line deletes only actions whose parent is this menu.
        if (QMenu* submenu = action->menu()) submenu->deleteLater();
        if (action->parent() == menu) action->deleteLater();
    }
    QColor ink = SystemColors::primaryText();
    menu->addAction(rowIcon("pencil", ink), "Edit", this, [this] { actions_.onEdit(); })
        ->setObjectName("ingredients.row.menu.edit");
    menu->addAction(rowIcon("plus.square.on.square", ink), "Duplicate", this, [this] { actions_.onDuplicate(); })
        ->setObjectName("ingredients.row.menu.duplicate");
    QMenu* move = menu->addMenu(rowIcon("folder", ink), "Move to Group");
    move->setObjectName("ingredients.row.menu.move");
    // No value stands for taking the ingredient out of its group.
    move->addAction("Ungrouped", this, [this] { actions_.onMoveToGroup(std::nullopt); })
        ->setObjectName("ingredients.row.menu.ungrouped");
    if (groups_.empty()) {
        QAction* hint = move->addAction("Create a group while editing an ingredient");
        hint->setEnabled(false);
    }
    // Each entry captures its own copy of the name, so it does not depend on groups_, which
    // setIngredient() may replace. The full name is also kept as the entry's data, because the
    // visible text has passed through menuText().
    for (const auto& group : groups_) {
        QAction* action =
            move->addAction(menuText(qstr(group)), this, [this, group] { actions_.onMoveToGroup(group); });
        action->setObjectName("ingredients.row.menu.group");
        action->setData(qstr(group));
    }
    menu->addSeparator();
    menu->addAction(rowIcon("trash", SystemColors::red()), "Delete", this, [this] { actions_.onDelete(); })
        ->setObjectName("ingredients.row.menu.delete");
}

void IngredientRow::setDividerShown(bool shown) {
    // Compared with an own flag rather than isVisible(), which is false for any divider whose row
    // is not on screen.
    if (shown == dividerShown_) return;
    dividerShown_ = shown;
    divider_->setVisible(shown);
}

QString IngredientRow::displayText() const { return display_->text(); }

QStringList IngredientRow::badgeTexts() const {
    QStringList texts;
    // Goes through the layout and not through the children of badges_, where replaced badges
    // remain until the event loop deletes them.
    for (int i = 0; i < badgeRow_->count(); ++i) {
        if (QWidget* w = badgeRow_->itemAt(i)->widget()) texts << w->property("text").toString();
    }
    return texts;
}

void IngredientRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) actions_.onEdit();
}

}  // namespace ovenquill
