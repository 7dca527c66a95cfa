#pragma once

// The Recipe page of the workflow: title, description, finished-dish photo,
// cuisine, type, servings, times, keywords, author and slug, the source and
// rights of a webpage import, and the import's warnings for review. Every
// field writes straight into the open recipe.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

class QComboBox;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class FeaturedImageEditor;

class RecipeDetailsStage : public RecipeStagePage {
    Q_OBJECT
public:
    explicit RecipeDetailsStage(StudioModel& model, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* buildTitleAndPhoto(QWidget* card);
    QLayout* buildFacts(QWidget* card);
    QLayout* buildTimes(QWidget* card);
    QWidget* buildSourceBox(QWidget* card);
    QLayout* buildSlug(QWidget* card);
    QWidget* buildReviewBox(QWidget* parent);
    // Binds a one-line field.
    RecipeTextBinding* bind(QLineEdit* field, RecipeTextBinding::Read read, RecipeTextBinding::Write write);
    // Binds a list field that shows its first element.
    void bindFirstItem(QLineEdit* field, std::vector<Text> Recipe::*list);
    void refreshSource();
    void refreshWarnings();

    StudioModel& model_;
    QWidget* sourceBox_ = nullptr;
    QWidget* sourceRow_ = nullptr;
    QLabel* sourceText_ = nullptr;
    QComboBox* rights_ = nullptr;
    QWidget* reviewBox_ = nullptr;
    QVBoxLayout* reviewRows_ = nullptr;
};

}  // namespace ovenquill
