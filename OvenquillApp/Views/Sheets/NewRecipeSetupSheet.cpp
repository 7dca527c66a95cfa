/*
 * Builds the project creation form and keeps it in step with the typed name and the library's
 * projects folder. A change to either runs refresh(), where a single optional package path decides
 * both whether the preview shows and whether creation is enabled. The create button and the Return
 * key share createRecipe(), which checks that enabled state again before it calls the session.
 */
#include "OvenquillApp/Views/Sheets/NewRecipeSetupSheet.h"

#include "OvenquillApp/Views/Sheets/ProjectFolderChooser.h"
#include "OvenquillApp/Views/Sheets/SheetRules.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ovenquill {

NewRecipeSetupSheet::NewRecipeSetupSheet(StudioModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("sheet.newRecipe");
    setWindowTitle("Create a Recipe Project");
    setFixedWidth(640);
    SheetFrame frame = makeSheetColumn(this, 20);
    QVBoxLayout* column = frame.column;

    column->addWidget(makeSheetHeader("doc.badge.plus", "Create a Recipe Project",
                                      textStyleFont(TextStyle::title2, QFont::Bold),
                                      "Name the recipe and choose where its project and recordings will live.", this));

    QVBoxLayout* nameSection = makeSheetSection(QString::fromUtf8("1 \u00B7 Recipe name"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName("sheet.newRecipe.name");
    name_->setAccessibleName("Recipe name");
    name_->setPlaceholderText("e.g. Vegan Chicken Madras");
    // 592 is the sheet's fixed 640 less 24 on each side, the same 24 that makeSheetColumn() hands
    // to makeSheetFrame().
    name_->setMinimumWidth(592);
    nameSection->addWidget(name_);
    column->addLayout(nameSection);

    auto* chooser = new ProjectFolderChooser(model_, QString::fromUtf8("2 \u00B7 Project folder"), this);
    chooser->setMinimumWidth(592);
    column->addWidget(chooser);

    preview_ = new QWidget(this);
    preview_->setObjectName("sheet.newRecipe.preview");
    auto* previewRow = new QHBoxLayout(preview_);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(6);
    auto* previewIcon = new SymbolView("folder.fill", SystemColors::secondaryText(), 12, preview_);
    previewIcon->setFixedSize(14, 14);
    previewRow->addWidget(previewIcon);
    previewPath_ =
        new SheetPathLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), preview_);
    previewPath_->setObjectName("sheet.newRecipe.previewPath");
    previewRow->addWidget(previewPath_, 1);
    column->addWidget(preview_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new BrandButton("Cancel", QString(), BrandButton::Kind::bordered, SystemColors::primaryText(), this);
    cancel->setObjectName("sheet.cancel");
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    create_ = new BrandButton("Create Recipe", QString(), BrandButton::Kind::borderedProminent,
                              BrasswickBrand::orange(), this);
    create_->setObjectName("sheet.newRecipe.create");
    buttons->addWidget(create_);
    frame.footer->addLayout(buttons);

    connect(name_, &QLineEdit::textChanged, this, &NewRecipeSetupSheet::refresh);
    // The chooser has no direct link to this sheet: a newly picked folder arrives here through the
    // library's signal.
    connect(&model_.library(), &RecipeLibrary::projectsFolderURLChanged, this, &NewRecipeSetupSheet::refresh);
    connect(cancel, &QAbstractButton::clicked, this, &NewRecipeSetupSheet::cancel);
    connect(create_, &QAbstractButton::clicked, this, &NewRecipeSetupSheet::createRecipe);
    // The signals above report later changes only, so this call sets the opening state of the
    // preview and button.
    refresh();
    name_->setFocus();
}

// isHidden() reads the preview's own flag, whereas isVisible() would also be false whenever the
// sheet itself is not on screen.
QString NewRecipeSetupSheet::previewPath() const { return preview_->isHidden() ? QString() : previewPath_->text(); }

void NewRecipeSetupSheet::refresh() {
    std::optional<std::filesystem::path> package =
        sheets::packagePreview(name_->text(), model_.library().projectsFolderURL());
    preview_->setVisible(package.has_value());
    previewPath_->setText(package ? QString::fromStdString(package->string()) : QString());
    create_->setEnabled(package.has_value());
}

void NewRecipeSetupSheet::createRecipe() {
    // Return gets here without passing through the button, so its enabled state is tested again.
    // The folder test guards the dereference that follows.
    if (!model_.library().projectsFolderURL() || !create_->isEnabled()) return;
    // A copy, so the path stays the same even if the library's folder changes during the call.
    std::filesystem::path folder = *model_.library().projectsFolderURL();
    // The name goes as typed: the model trims it and says why it refuses.
    if (!model_.session().createProject(name_->text().toStdString(), folder)) return;
    model_.navigation().setPresentingNewRecipeSetup(false);
    accept();
}

void NewRecipeSetupSheet::cancel() {
    model_.navigation().setPresentingNewRecipeSetup(false);
    reject();
}

void NewRecipeSetupSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // QDialog's own Escape handling calls reject() directly, which would skip cancel() and
        // leave the presentation flag set.
        case Qt::Key_Escape:
            cancel();
            return;
        // Return creates the project whichever button QDialog would treat as the default, and does
        // nothing while creation is disabled.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            createRecipe();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace ovenquill
