#pragma once

// The "Video Editor" page: the styled preview stage in a chosen output
// format with its transport, the clip inspector, and the timeline of shots in
// final render order with the intro and outro slide cards.

#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"

#include <QScrollArea>

#include <map>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace ovenquill {

class StudioModel;
class ClipInspector;
class ClipScrubber;
class CroppedVideoPreview;
class EditorStage;
class IngredientCycleTransport;
class SegmentedPicker;
class TimelineClipCard;
class TitleSlideTimelineCard;

class EditWorkspace final : public QScrollArea {
    Q_OBJECT
public:
    explicit EditWorkspace(StudioModel& model, QWidget* parent = nullptr);
    ~EditWorkspace() override;

    const EditWorkspaceState& state() const { return state_; }
    const SharedEditSnapshot& snapshot() const { return snapshot_; }
    CroppedVideoPreview* player() const;
    TimelineClipCard* card(const Uuid& shotID) const;

    // Changes the page's state as an event did and brings the views along.
    void setState(const EditWorkspaceState& state);
    // The remove action of a clip card.
    void removeFromTimeline(const Uuid& shotID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void projectChanged();
    void refresh();
    void refreshTimeline();
    void rebuildAddMenu();

    StudioModel& model_;
    SharedEditSnapshot snapshot_;
    EditWorkspaceState state_;
    bool displayed_ = false;
    std::optional<Uuid> shownTakeID_;
    std::optional<Uuid> shownShotID_;

    QLabel* itemCount_;
    QLabel* duration_;
    SegmentedPicker* formatPicker_;
    EditorStage* stage_;
    QWidget* slideRow_;
    QLabel* slideRowTitle_;
    ClipScrubber* scrubber_;
    IngredientCycleTransport* cycle_;
    QPushButton* sourceTrim_;
    ClipInspector* inspector_;
    QWidget* slidePanel_;
    QLabel* slidePanelTitle_;
    QToolButton* addMenu_;
    QHBoxLayout* cardRow_;
    TitleSlideTimelineCard* introCard_ = nullptr;
    TitleSlideTimelineCard* outroCard_ = nullptr;
    std::map<Uuid, TimelineClipCard*> cards_;
    std::vector<Uuid> cardOrder_;
};

}  // namespace ovenquill
