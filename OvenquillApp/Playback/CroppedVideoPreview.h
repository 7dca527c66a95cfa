#pragma once

// The framed preview the editor pages place: a take (or kept ranges of it)
// composed into an output aspect's render frame, fitted inside the widget on
// black. The page hands its inputs with `update` after every change and
// follows the player through `playheadChanged` and `playbackEnded`. A take
// that cannot be shown (missing, damaged, no picture) shows why in place of
// the picture.

#include "OvenquillApp/Playback/PlayerSyncController.h"
#include "OvenquillApp/Playback/Player.h"

#include <QWidget>

namespace ovenquill {

class CroppedVideoPreview final : public QWidget {
    Q_OBJECT

public:
    explicit CroppedVideoPreview(QWidget* parent = nullptr);
    ~CroppedVideoPreview() override;

    // The page's inputs changed: file, ranges, framing, playing flag, playhead.
    void update(const PlayerInputs& inputs);
    void setMuted(bool muted) { player_->setMuted(muted); }
    // The cook let go of the playhead: a paused picture shows exactly the
    // playhead of the last inputs.
    void settle() { controller_.settle(); }

    // The duration of what plays; 0 before it is loaded.
    double duration() const { return player_->itemDuration(); }
    // Why nothing is shown, when a load or playback failed; empty otherwise.
    const QString& failure() const { return failure_; }
    const QImage& currentFrame() const { return player_->frame(); }
    // The time of the picture shown, in the player's time and in the file's.
    double shownSeconds() const { return shownSeconds_; }
    double shownSourceSeconds() const { return shownSourceSeconds_; }

    Player& player() { return *player_; }
    const PlayerSyncController& controller() const { return controller_; }

signals:
    // The player's time, every 1/30 s while it plays and after each seek.
    void playheadChanged(double seconds);
    // Playback reached the end of the joined ranges (or stopped on a failure).
    void playbackEnded();
    // A new asset is ready to play, with its duration.
    void loaded(double duration);
    void failed(const QString& message);
    void frameShown(double seconds, double sourceSeconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where a frame of `image` pixels is drawn, in the widget's coordinates.
    QRectF pictureRect(QSize image) const;

    Player* player_;  // a child: outlives the controller that drives it
    PlayerSyncController controller_{*player_};
    QString failure_;
    QSizeF renderSize_{1920, 1080};
    double shownSeconds_ = 0;
    double shownSourceSeconds_ = 0;
    bool hasFile_ = false;
    // Where the last new frame was drawn, in a widget of which size.
    QRect shownPicture_;
    QSize shownSize_;
};

}  // namespace ovenquill
