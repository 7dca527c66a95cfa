#pragma once

// The recipe editor: a step-by-step workflow over the open project with a
// clickable progress strip, the current stage's page and a footer with Back
// and Next. It also presents the ingredient editor the ingredients page asks
// for.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/IngredientDraft.h"
#include "OvenquillApp/Views/Recipes/IngredientEditorSheet.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>

class QHBoxLayout;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class InlineNotice;

// One step of the progress strip: a circle with the stage's symbol over its
// title.
class WizardStepButton : public QAbstractButton {
    Q_OBJECT
public:
    WizardStepButton(RecipeWizardStage stage, QWidget* parent = nullptr);
    RecipeWizardStage stage() const { return stage_; }
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RecipeWizardStage stage_;
    bool current_ = false;
};

// The row of the six steps; the current one is marked.
class RecipeWizardProgress : public QWidget {
    Q_OBJECT
public:
    explicit RecipeWizardProgress(QWidget* parent = nullptr);
    void setStage(RecipeWizardStage stage);
    WizardStepButton* step(RecipeWizardStage stage) const;

signals:
    void chosen(RecipeWizardStage stage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<WizardStepButton*, 6> steps_{};
};

class RecipeWizardWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit RecipeWizardWorkspace(StudioModel& model, QWidget* parent = nullptr);

    RecipeWizardStage stage() const { return stage_; }
    void setStage(RecipeWizardStage stage);
    // The page of the current stage.
    QWidget* page() const { return page_; }

    // Opens the ingredient editor for a request; it saves through the model.
    void presentIngredientEditor(const IngredientEditorRequest& request);
    // The ingredient editor while it is open.
    IngredientEditorSheet* ingredientEditor() const { return ingredientEditor_; }

    // The filming plan's request to film a shot: selects the shot, asks for
    // the record page and shows the video studio. The stage stays.
    void openCamera(const Uuid& shotID);

    // A message about refused input, shown above the footer; "" hides it.
    void showNotice(const QString& message);
    QString notice() const;

private:
    void showStage();
    void updateFooter();
    void goBack();
    void goNext();
    QWidget* makePage(RecipeWizardStage stage);

    StudioModel& model_;
    RecipeWizardStage stage_ = RecipeWizardStage::details;
    std::optional<std::filesystem::path> shownPackage_;

    RecipeWizardProgress* progress_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QPointer<QWidget> page_;
    InlineNotice* notice_ = nullptr;
    QWidget* noticeStrip_ = nullptr;
    BrandButton* back_ = nullptr;
    BrandButton* primary_ = nullptr;
    QHBoxLayout* footerRow_ = nullptr;
    QPointer<IngredientEditorSheet> ingredientEditor_;
};

}  // namespace ovenquill
