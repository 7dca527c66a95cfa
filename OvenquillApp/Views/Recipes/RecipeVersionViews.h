#pragma once

// The recipe's readiness and its saved versions: the bar above the recipe
// editor with the readiness state, the readiness sheet with the kitchen
// checklist and the "Ready to Film" approval, and the version history sheet.

#include "OvenquillApp/Model/RecipeStatus.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class ElidedLabel;
class SymbolView;
class TintedCapsule;

ReadinessLook readinessLook(RecipeActions::RecipeReadinessState state);

// What the readiness bar shows for a recipe's status. Once the production is
// past the approval (filming, editing or published) the capsule names that
// stage exactly as the library card's badge does; before, it names the
// approval state. The explanation and the button follow the approval.
ReadinessPresentation readinessBarPresentation(const RecipeStatus& status);

class RecipeReadinessBar : public QWidget {
    Q_OBJECT
public:
    explicit RecipeReadinessBar(StudioModel& model, QWidget* parent = nullptr);

    QString capsuleText() const;
    QString readinessButtonTitle() const;

signals:
    void versionsRequested();
    void readinessRequested();

private:
    void refresh();

    StudioModel& model_;
    TintedCapsule* capsule_ = nullptr;
    ElidedLabel* explanation_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    BrandButton* readiness_ = nullptr;
};

class RecipeReadinessSheet : public QDialog {
    Q_OBJECT
public:
    explicit RecipeReadinessSheet(StudioModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    StudioModel& model_;
    std::map<std::string, QWidget*> checkRows_;
    QLabel* photoNote_ = nullptr;
    SymbolView* photoSymbol_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
    QWidget* actionButton_ = nullptr;
    QString shownAction_;
};

class RecipeVersionHistorySheet : public QDialog {
    Q_OBJECT
public:
    explicit RecipeVersionHistorySheet(StudioModel& model, QWidget* parent = nullptr);

    // Asks to restore a version; the confirmation decides.
    void requestRestore(const RecipeVersionSnapshot& version);
    // Asks to delete a version (to make room in a full history); the
    // confirmation decides.
    void requestDelete(const RecipeVersionSnapshot& version);
    QMessageBox* confirmation() const { return confirmation_; }
    // The version rows in the order shown.
    std::vector<QWidget*> rows() const;

private:
    void saveVersion();
    void reconcile();
    QWidget* makeRow(const RecipeVersionSnapshot& version);

    StudioModel& model_;
    QLineEdit* note_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::map<Uuid, QWidget*> rows_;
    std::vector<Uuid> order_;
    std::optional<RecipeVersionSnapshot> versionToRestore_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace ovenquill
