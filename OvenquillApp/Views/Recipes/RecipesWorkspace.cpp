/*
 * Switches the recipes area between the library and the step-by-step editor, following the section
 * held in the model. The picker only writes that section; the model's signal then calls showPage,
 * which compares the wanted page with the one shown and rebuilds it when they differ. A change of
 * project URL takes the same path, because the editor needs an open project. Without one the
 * library stands in and the section is set back to library shortly after. Replaced pages are
 * deleted in the event loop, and the search text is kept here so that a new library page starts
 * with it.
 */
#include "OvenquillApp/Views/Recipes/RecipesWorkspace.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillApp/Views/Library/RecipeLibraryWorkspace.h"

#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"
#include "OvenquillApp/Views/Recipes/RecipeWizardWorkspace.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"
#include "OvenquillApp/Views/Shared/WorkspacePlaceholder.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace ovenquill {

namespace {

using RecipeSection = StudioModel::RecipeSection;

}  // namespace

RecipesWorkspace::RecipesWorkspace(StudioModel& model, const QString& searchText, QWidget* parent)
    : QWidget(parent), model_(model), searchText_(searchText) {
    setObjectName("workspace.recipes");
    fillBackground(this, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("recipes.header");
    fillBackground(header, Qt::white);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 11, 24, 11);
    QStringList titles;
    // Titles follow the order of enumCases, so a picker index can be turned back into a section in
    // the handler below and in showPage.
    for (RecipeSection section : enumCases<RecipeSection>()) titles << qstr(enumString(section));
    picker_ = new SegmentedPicker("Recipes", titles, header);
    picker_->setObjectName("recipes.picker");
    picker_->setFixedWidth(330);
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        model_.navigation().setRecipeSection(enumCases<RecipeSection>().at(static_cast<std::size_t>(index)));
    });
    headerRow->addWidget(picker_);
    headerRow->addStretch(1);
    title_ =
        new ElidedLabel({}, textStyleFont(TextStyle::callout, QFont::DemiBold), SystemColors::secondaryText(), header);
    title_->setObjectName("recipes.title");
    title_->setMaximumWidth(460);
    headerRow->addWidget(title_);
    column->addWidget(header);
    column->addWidget(new Divider(BrasswickBrand::border(), this));

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    column->addLayout(body_, 1);

    connect(&model_.navigation(), &ShellNavigation::recipeSectionChanged, this, &RecipesWorkspace::showPage);
    connect(&model_.session(), &ProjectSession::projectURLChanged, this, &RecipesWorkspace::showPage);
    // An edit to the project refreshes only the title; rebuilding the page here would discard the
    // editor while the user types.
    connect(&model_.session(), &ProjectSession::projectChanged, this,
            [this] { title_->setText(QString::fromStdString(model_.session().project().recipe.title.str())); });
    showPage();
}

bool RecipesWorkspace::showsEditor() const {
    return model_.navigation().recipeSection() == RecipeSection::editor && model_.session().projectURL().has_value();
}

// Null while the library is shown, since the cast then fails.
RecipeWizardWorkspace* RecipesWorkspace::editor() const { return qobject_cast<RecipeWizardWorkspace*>(page_.data()); }

void RecipesWorkspace::showPage() {
    // Held in one local so that both iterators of the search come from the same container.
    auto cases = enumCases<RecipeSection>();
    picker_->setCurrentIndex(
        static_cast<int>(std::find(cases.begin(), cases.end(), model_.navigation().recipeSection()) - cases.begin()));
    bool editor = showsEditor();
    bool fallback = !editor && model_.navigation().recipeSection() == RecipeSection::editor;
    title_->setVisible(editor);
    title_->setText(QString::fromStdString(model_.session().project().recipe.title.str()));
    // Opening another project while the editor is shown stops here and keeps the wizard, which
    // listens to the session itself and goes back to its first stage. The picker and title are
    // updated above, so they stay right even when the page is kept.
    if (page_ && editor == pageIsEditor_ && fallback == pageIsFallback_) return;

    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    if (bar_) {
        bar_->hide();
        bar_->deleteLater();
    }
    pageIsEditor_ = editor;
    pageIsFallback_ = fallback;
    if (editor) {
        bar_ = new RecipeReadinessBar(model_, this);
        connect(bar_, &RecipeReadinessBar::readinessRequested, this, &RecipesWorkspace::showReadiness);
        connect(bar_, &RecipeReadinessBar::versionsRequested, this, &RecipesWorkspace::showVersions);
        // The bar is added before the page, which places it on top; the page alone gets the
        // stretch.
        body_->addWidget(bar_);
        page_ = new RecipeWizardWorkspace(model_, this);
    } else {
        auto* library = new RecipeLibraryWorkspace(model_, searchText_, this);
        page_ = library;
        if (fallback) {
            // The editor was chosen without an open project: this library
            // page, once on screen, puts the picker back on the library.
            library->setProperty("fallback", true);
            // Waits for the event loop because showPage may be running inside the very signal that
            // chose the editor. The library is the timer's context object, so nothing runs if that
            // page is destroyed first, and the section is checked again in case it has changed
            // meanwhile.
            QTimer::singleShot(0, library, [this] {
                if (model_.navigation().recipeSection() != RecipeSection::library)
                    model_.navigation().setRecipeSection(RecipeSection::library);
            });
        }
    }
    body_->addWidget(page_, 1);
}

// Stores the text even while the editor is shown, as showPage passes it to the next library page.
void RecipesWorkspace::setSearchText(const QString& text) {
    searchText_ = text;
    if (auto* library = qobject_cast<RecipeLibraryWorkspace*>(page_.data())) library->setSearchText(text);
}

// Keeps to one sheet: a second request is ignored until the first sheet is destroyed and the
// QPointer turns null. The window is its parent, so replacing the bar or page does not destroy it.
void RecipesWorkspace::showReadiness() {
    if (readinessSheet_) return;
    auto* sheet = new RecipeReadinessSheet(model_, window());
    readinessSheet_ = sheet;
    sheet->open();
}

void RecipesWorkspace::showVersions() {
    if (versionsSheet_) return;
    auto* sheet = new RecipeVersionHistorySheet(model_, window());
    versionsSheet_ = sheet;
    sheet->open();
}

}  // namespace ovenquill
