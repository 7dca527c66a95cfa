#pragma once

// The transition into one shot (or, without a shot, the recipe's default
// transition between shots): style, duration and the Transition Studio sheet
// that renders a short preview of the join with the export's renderer.

#include "OvenquillApp/Model/TransitionPreviewRenderer.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#endif

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

class QComboBox;
class QLabel;
class QLayout;
class QPushButton;
class QTimer;

namespace ovenquill {

class StudioModel;
class DecimalSlider;
class CroppedVideoPreview;

namespace TransitionRules {
// The styles of the picker, in order, and their labels.
std::vector<VideoTransitionStyle> pickerStyles();
QString label(VideoTransitionStyle style, bool recipe);
// False only for the first shot in plan order that has a clip.
bool hasPreviousShot(const ProductionProject& project, const std::optional<Uuid>& shotID);
VideoTransitionStyle choice(const ProductionProject& project, const std::optional<Uuid>& shotID);
double seconds(const ProductionProject& project, const std::optional<Uuid>& shotID);
bool canPreview(const ProductionProject& project, bool hasPackage, const std::optional<Uuid>& shotID);
bool hasDuration(VideoTransitionStyle style);
}  // namespace TransitionRules

class TransitionControls final : public QWidget {
    Q_OBJECT
public:
    TransitionControls(StudioModel& model, std::optional<Uuid> shotID, QWidget* parent = nullptr);
    void setShot(std::optional<Uuid> shotID);
    void refresh();

private:
    void update(VideoTransitionStyle style, double seconds);

    StudioModel& model_;
    std::optional<Uuid> shotID_;
    QLabel* title_;
    QPushButton* preview_;
    QLabel* pickerLabel_;
    QComboBox* picker_;
    QLabel* firstNote_;
    QWidget* durationRow_;
    DecimalSlider* duration_;
    QLabel* durationText_;
    QLabel* explanation_;
};

// "Transition Studio": has the join of two shots rendered with a chosen
// style, duration and format into a private temporary folder (by the model's
// transition preview renderer) and plays it. Closing stops a render in flight
// and removes the folder.
class TransitionStudio final : public QDialog {
    Q_OBJECT
public:
    TransitionStudio(StudioModel& model, std::optional<Uuid> shotID, VideoTransitionStyle style, double seconds,
                     QWidget* parent = nullptr);
    ~TransitionStudio() override;

    const std::filesystem::path& directory() const { return renderer_.directory(); }
    bool isBusy() const { return busy_; }
    QString errorText() const;
    // The movie shown last (tests).
    std::optional<std::filesystem::path> previewFile() const { return previewFile_; }
    // The player's transport: its length, position and playing flag.
    double previewDuration() const { return previewDuration_; }
    double playheadSeconds() const { return playhead_; }
    bool isPlaying() const { return playing_; }
    CroppedVideoPreview* player() const { return player_; }

signals:
    void previewReady();
    void previewFailed(const QString& message);

protected:
    void done(int result) override;

private:
    void schedule();
    void makePreview();
    QLayout* buildHeader();
    QWidget* buildControls();
    QWidget* buildStage();
    void connectControls();
    void finish(quint64 generation, const std::filesystem::path& file, double duration, const QString& error);
    void refreshControls();
    // Hands the shown movie, the position and the playing flag to the player.
    void showPlayer();

    StudioModel& model_;
    std::optional<Uuid> shotID_;
    VideoTransitionStyle style_;
    double seconds_;
    VideoAspect aspect_ = VideoAspect::vertical9x16;
    TransitionPreviewRenderer renderer_;
    quint64 generation_ = 0;
    bool busy_ = false;
    std::optional<std::filesystem::path> previewFile_;
    double previewDuration_ = 0;
    double playhead_ = 0;
    bool playing_ = false;
    QTimer* debounce_;
    QComboBox* picker_;
    QLabel* detail_;
    QLabel* durationText_;
    DecimalSlider* duration_;
    QComboBox* format_;
    QPushButton* replay_;
    CroppedVideoPreview* player_;
    QWidget* transport_;
    QPushButton* playPause_;
    DecimalSlider* position_;
    QLabel* clock_;
    QLabel* busyText_;
    QLabel* error_;
    QSize renderSize_;
};

}  // namespace ovenquill
