#pragma once

// The Method page of the workflow: the method's steps as one numbered list of
// cards across sections. Step text and details are written into the recipe
// as they are typed; adding, moving, duplicating, deleting and photos go
// through the model. Cards are kept by step id, so typing, moving a card or
// adding a step never rebuilds the card being typed in nor collapses one.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Recipes/RecipeRules.h"
#include "OvenquillApp/Views/Recipes/RecipeWidgets.h"

#include <map>
#include <utility>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace ovenquill {

class BrandButton;
class ElidedLabel;
class GrowingTextEdit;

// A labelled one-line field of a step's cooking details.
class MethodDetailField : public QWidget {
    Q_OBJECT
public:
    MethodDetailField(const QString& label, const QString& icon, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_;
};

// A step photo's thumbnail, or the photo symbol when there is none.
class StepPhotoThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit StepPhotoThumbnail(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class MethodStepCard : public QWidget {
    Q_OBJECT
public:
    MethodStepCard(StudioModel& model, RecipeStagePage& page, const InstructionStep& step, QWidget* parent = nullptr);

    const Uuid& stepID() const { return stepID_; }
    // Shows the step's number, position and derived texts.
    void setStep(const InstructionStep& step, int number, MethodRules::StepPosition position);

    int number() const { return number_; }
    bool showingDetails() const { return showingDetails_; }
    void setShowingDetails(bool shown);
    GrowingTextEdit* textEdit() const { return text_; }
    QString summary() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshPhoto();

    StudioModel& model_;
    Uuid stepID_;
    int number_ = 0;
    bool showingDetails_ = false;
    // The photo file shown: its path, size and time of change, so that a
    // photo replaced under the same name is shown anew.
    QString shownPhotoSignature_;

    QLabel* badge_ = nullptr;
    GrowingTextEdit* text_ = nullptr;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    ElidedLabel* summary_ = nullptr;
    QWidget* details_ = nullptr;
    StepPhotoThumbnail* thumbnail_ = nullptr;
    QHBoxLayout* photoButtons_ = nullptr;
    BrandButton* choosePhoto_ = nullptr;
    BrandButton* removePhoto_ = nullptr;
    // The card's controls with their names, "%1" standing for the step number.
    std::vector<std::pair<QWidget*, QString>> stepControls_;
};

class RecipeMethodStage : public RecipeStagePage {
    Q_OBJECT
public:
    explicit RecipeMethodStage(StudioModel& model, QWidget* parent = nullptr);

    MethodStepCard* card(const Uuid& stepID) const;
    // The cards in the order shown.
    std::vector<MethodStepCard*> cards() const;

private:
    void reconcile();

    StudioModel& model_;
    QWidget* empty_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::map<Uuid, MethodStepCard*> cards_;
    std::vector<Uuid> order_;
};

}  // namespace ovenquill
