#pragma once

// The "Video Editor" page: the styled preview stage in a chosen output
// format with its transport, the clip inspector, and the timeline of shots in
// final render order with the intro and outro slide cards.

#include "OvenquillApp/Playback/PlayerSyncController.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"

#include <QPointer>
#include <QScrollArea>

#include <map>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLayout;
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
class TitleSlideGeneratorSheet;
class TitleSlideTimelineCard;

class EditWorkspace final : public QScrollArea {
    Q_OBJECT
public:
    explicit EditWorkspace(StudioModel& model, QWidget* parent = nullptr);
    ~EditWorkspace() override;

    const EditWorkspaceState& state() const { return state_; }
    const SharedEditSnapshot& snapshot() const { return snapshot_; }
    CroppedVideoPreview* player() const;
    // The clip card of a timeline shot; none for a shot off the timeline.
    QAbstractButton* card(const Uuid& shotID) const;
    // The intro or outro card while the plan has that slide.
    TitleSlideTimelineCard* slideCard(BrandedSlideKind kind) const;
    // The "Intro & Outro Slide Generator" sheet while it is shown.
    TitleSlideGeneratorSheet* slideGenerator() const;

    // Changes the page's state as an event did and brings the views along.
    void setState(const EditWorkspaceState& state);
    // The remove action of a clip card.
    void removeFromTimeline(const Uuid& shotID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLayout* buildHeader(QWidget* content);
    QWidget* buildEditorSplit(QWidget* content);
    QWidget* buildStageColumn(QWidget* split);
    QWidget* buildInspectorColumn(QWidget* split);
    QWidget* buildTimelineStrip(QWidget* content);
    void connectTransports();
    // Makes the button open the slide generator.
    void opensSlideGenerator(QPushButton* opener);
    void projectChanged();
    void refresh();
    // The page's parts that show the playhead, after it moved while playing.
    void followPlayhead(double seconds);
    PlayerInputs playerInputs(const Shot* shot, const EditDecision* decision,
                              const std::optional<std::filesystem::path>& file, bool picture,
                              double pictureFraction) const;
    void refreshBand(const Shot& shot);
    void refreshTransport(const Shot* shot, const EditDecision* decision, const Take* take);
    void refreshTimeline();
    void rebuildAddMenu();
    // Shows or closes the slide generator as the state asks and keeps its
    // preview format the page's.
    void followSlideGenerator();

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
    QPointer<TitleSlideGeneratorSheet> slideGenerator_;
    std::map<Uuid, TimelineClipCard*> cards_;
    std::vector<Uuid> cardOrder_;
};

}  // namespace ovenquill
