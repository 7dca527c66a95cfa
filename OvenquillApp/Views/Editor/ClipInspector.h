#pragma once

// The inspector beside the stage: the selected shot's prompt and setup, its
// takes to choose from, importing a recording, and, once the shot has a
// clip, the reframe for the previewed format, movement and the transition
// into the shot.

#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"

#include <QScrollArea>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ovenquill {

class StudioModel;
class ReframeSlider;
class TransitionControls;

class ClipInspector final : public QScrollArea {
    Q_OBJECT
public:
    explicit ClipInspector(StudioModel& model, QWidget* parent = nullptr);
    void refresh(const SharedEditSnapshot& snapshot, const EditWorkspaceState& state);

private:
    // `decision` is the shown shot's clip, which marks the chosen take.
    void rebuildTakes(const std::vector<const Take*>& takes, const EditDecision* decision);

    StudioModel& model_;
    SharedEditSnapshot snapshot_;
    std::optional<Uuid> shotID_;
    VideoAspect aspect_ = VideoAspect::landscape16x9;
    QWidget* content_;
    QLabel* prompt_;
    QLabel* scrollLabel_;
    QLabel* scrollHint_;
    QLabel* framing_;
    QLabel* audio_;
    QWidget* emptyTakes_;
    QLabel* chooseTitle_;
    QWidget* takeList_;
    QVBoxLayout* takeRows_;
    std::vector<Uuid> takeIDs_;
    std::vector<QWidget*> rows_;
    QPushButton* import_;
    QLabel* importNote_;
    QWidget* clipControls_;
    QLabel* reframeTitle_;
    QLabel* reframeDetail_;
    ReframeSlider* zoom_;
    ReframeSlider* horizontal_;
    ReframeSlider* vertical_;
    ReframeSlider* straighten_;
    QComboBox* movement_;
    TransitionControls* transition_;
    QLabel* noShot_;
};

}  // namespace ovenquill
