/*
 * Builds a row with the search field on the left and the project buttons at the right edge. It
 * holds no search state beyond the field itself: typed text goes out as a signal, and the owner
 * sends the accepted text back through setSearchText. The buttons pass their clicks straight to
 * the model's session or navigation, and Save follows whether a project URL is set.
 */
#include "OvenquillApp/Views/Shell/TopBar.h"

#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace ovenquill {

BrasswickTopBar::BrasswickTopBar(StudioModel& model, const QString& searchText, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("topBar");
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(16);

    // 1. The search field.
    auto* field = new RoundedBox(Qt::white, BrasswickBrand::border(), 8, this);
    field->setObjectName("topBar.search");
    // The field grows with the window up to this width; past it, the extra room goes to the space
    // before the buttons.
    field->setMaximumWidth(560);
    field->setMinimumHeight(40);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 0, 14, 0);
    fieldRow->setSpacing(10);
    auto* glass = new SymbolView("magnifyingglass", SystemColors::secondaryText(), 15, field);
    glass->setFixedSize(18, 18);
    fieldRow->addWidget(glass);
    search_ = new QLineEdit(field);
    search_->setObjectName("topBar.searchField");
    search_->setFrame(false);
    search_->setClearButtonEnabled(false);
    search_->setPlaceholderText(QString::fromUtf8("Search recipes, ingredients, tags or notes\u2026"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setFont(textStyleFont(TextStyle::body));
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    search_->setText(searchText);
    fieldRow->addWidget(search_, 1);
    // textEdited is sent for edits by the user and not for setText, so text set from code does not
    // come back as a new edit.
    connect(search_, &QLineEdit::textEdited, this, &BrasswickTopBar::searchTextEdited);
    row->addWidget(field, 1);

    // 2. Space that keeps the buttons at the trailing edge.
    row->addStretch(0);

    // 3. Open.
    auto* open = new BrandButton("Open", "folder", BrandButton::Kind::borderless, BrasswickBrand::orange(), this);
    open->setObjectName("topBar.open");
    connect(open, &QAbstractButton::clicked, this, [this] { model_.session().presentOpenProjectPanel(); });
    row->addWidget(open);

    // 4. Save, while a package is open.
    save_ =
        new BrandButton("Save", "square.and.arrow.down", BrandButton::Kind::borderless, BrasswickBrand::orange(), this);
    save_->setObjectName("topBar.save");
    connect(save_, &QAbstractButton::clicked, this, [this] { model_.session().saveWithConfirmation(); });
    row->addWidget(save_);

    // 5. New Recipe.
    auto* newRecipe =
        new BrandButton("New Recipe", "plus", BrandButton::Kind::borderedProminent, BrasswickBrand::orange(), this);
    newRecipe->setObjectName("topBar.newRecipe");
    newRecipe->setTitleFont(textStyleFont(TextStyle::callout, QFont::DemiBold));
    newRecipe->setCornerRadius(8);
    newRecipe->setHorizontalPadding(16);
    newRecipe->setFixedHeight(40);
    // This raises a flag and opens nothing itself; the main view watches the flag and presents the
    // sheet.
    connect(newRecipe, &QAbstractButton::clicked, this,
            [this] { model_.navigation().setPresentingNewRecipeSetup(true); });
    row->addWidget(newRecipe);

    // Save needs a package to write to, so it is enabled while a URL is set. The direct call below
    // covers the state at construction, before any change signal.
    auto updateSave = [this] { save_->setEnabled(model_.session().projectURL().has_value()); };
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, updateSave);
    updateSave();
}

// After a keystroke the owner sends the same text back. Setting it again would move the cursor to
// the end and drop the undo history, so equal text is left alone.
void BrasswickTopBar::setSearchText(const QString& text) {
    if (search_->text() != text) search_->setText(text);
}

void BrasswickTopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BrasswickBrand::workspaceBackground());
}

}  // namespace ovenquill
