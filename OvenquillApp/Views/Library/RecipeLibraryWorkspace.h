#pragma once

// The Recipe Library page of the Recipes workspace: every project package
// the studio model knows, in a grid of active projects and one of archived
// projects, narrowed by the main window's search text, with the ways into a
// project that do not start from a card (open a package, create a recipe).
// Packages the last library rebuild could not load are listed below with the
// reason. The page reads no files: it asks the model to rebuild the library
// when it is shown and follows the model's lists, reconciling the cards by
// the entry's id so a card keeps its state while its entry stays in a list.

#include "OvenquillApp/Model/StudioModel.h"

#include <QString>
#include <QWidget>

#include <map>
#include <string>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ovenquill {

class AdaptiveGridLayout;
class ArchivedRecipeLibraryCard;
class RecipeLibraryCard;

class RecipeLibraryWorkspace : public QWidget {
    Q_OBJECT
public:
    // Rebuilds the model's library, since the page is being shown.
    RecipeLibraryWorkspace(StudioModel& model, const QString& searchText, QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    QString searchText() const { return searchText_; }

    // The cards shown, in order.
    std::vector<RecipeLibraryCard*> activeCards() const;
    std::vector<ArchivedRecipeLibraryCard*> archivedCards() const;

    QScrollArea* scrollArea() const { return scroll_; }

    // Brings the page up to date with the model now (normally done once
    // control is back in the event loop, so one refresh redraws once).
    void reconcile();

private:
    void scheduleReconcile();

    StudioModel& model_;
    QString searchText_;
    bool reconcileScheduled_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* activeHeader_ = nullptr;
    QWidget* activeGrid_ = nullptr;
    AdaptiveGridLayout* activeLayout_ = nullptr;
    QWidget* archivedSection_ = nullptr;
    AdaptiveGridLayout* archivedLayout_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QVBoxLayout* emptyHost_ = nullptr;
    QString emptyStateFor_;
    QWidget* skipped_ = nullptr;
    QVBoxLayout* skippedList_ = nullptr;
    QLabel* activeDetail_ = nullptr;

    std::map<std::string, RecipeLibraryCard*> active_;
    std::map<std::string, ArchivedRecipeLibraryCard*> archived_;
    std::vector<std::string> activeOrder_;
    std::vector<std::string> archivedOrder_;
};

}  // namespace ovenquill
