#pragma once

// The Recipes workspace: a picker between the recipe library and the recipe
// editor (the page choice lives in the model), the open recipe's title, the
// readiness bar above the editor, and the readiness and version history
// sheets the bar opens.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/RecipeVersionViews.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ovenquill {

class ElidedLabel;
class RecipeWizardWorkspace;
class SegmentedPicker;

class RecipesWorkspace : public QWidget {
    Q_OBJECT
public:
    RecipesWorkspace(StudioModel& model, const QString& searchText, QWidget* parent = nullptr);

    // The top bar's search text, handed to the library page.
    void setSearchText(const QString& text);
    QString searchText() const { return searchText_; }

    // The page shown: the library or the recipe editor.
    QWidget* page() const { return page_; }
    RecipeWizardWorkspace* editor() const;
    RecipeReadinessBar* readinessBar() const { return bar_; }

    // The two sheets, opened without blocking; nothing while closed.
    void showReadiness();
    void showVersions();
    RecipeReadinessSheet* readinessSheet() const { return readinessSheet_; }
    RecipeVersionHistorySheet* versionsSheet() const { return versionsSheet_; }

private:
    void showPage();
    bool showsEditor() const;

    StudioModel& model_;
    QString searchText_;
    SegmentedPicker* picker_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPointer<RecipeReadinessBar> bar_;
    QPointer<QWidget> page_;
    bool pageIsEditor_ = false;
    bool pageIsFallback_ = false;
    QPointer<RecipeReadinessSheet> readinessSheet_;
    QPointer<RecipeVersionHistorySheet> versionsSheet_;
};

}  // namespace ovenquill
