#pragma once

// The trim and omit scrubber under the stage: the take's timeline with the
// kept band, omitted bands, IN / OUT / CUT markers and the playhead; play,
// set in and out at the playhead, and mark stretches to omit.

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#endif

#include <QPixmap>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ovenquill {

class StudioModel;

class ScrubberTrack final : public QWidget {
    Q_OBJECT
public:
    explicit ScrubberTrack(QWidget* parent = nullptr);
    void setValues(double duration, double trimIn, double trimOut, std::vector<std::pair<double, double>> cuts,
                   double playhead, std::optional<double> pending);
    QSize sizeHint() const override { return {400, 38}; }

signals:
    void dragged(double seconds);
    // The button went up at the end of a click or a drag.
    void released(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The playhead's white bar at `seconds`, and the strip a move of it
    // paints again (the bar, its shadow and a pixel round them).
    QRectF playheadBar(double seconds) const;
    QRect playheadStrip(double seconds) const;
    // The track, its bands and its markers: all but the playhead.
    void paintStill(QPainter& p) const;

    double duration_ = 0.1, in_ = 0, out_ = 0, playhead_ = 0;
    std::vector<std::pair<double, double>> cuts_;
    std::optional<double> pending_;
    // paintStill's picture at the track's size and pixel ratio; null when
    // anything it shows changed since.
    QPixmap still_;
};

class ClipScrubber final : public QWidget {
    Q_OBJECT
public:
    ClipScrubber(StudioModel& model, QWidget* parent = nullptr);

    void refresh(const Uuid& shotID, double takeDuration, const EditDecision& decision, double playhead, bool playing,
                 std::optional<double> pendingCutStart);

signals:
    void playheadEdited(double seconds);   // playback stops
    void playheadSettled(double seconds);  // after the edit that ends a click or a drag
    void playToggled();
    void playbackStopped();
    void pendingCutStartChanged(std::optional<double> start);

private:
    void rebuildChips(const EditDecision& decision);

    StudioModel& model_;
    Uuid shotID_;
    double playhead_ = 0;
    std::optional<double> pending_;
    std::vector<Uuid> chipIDs_;
    qsizetype clockLength_ = -1;
    ScrubberTrack* track_;
    QPushButton* play_;
    QLabel* clock_;
    QPushButton* omitStart_;
    QPushButton* omitEnd_;
    QPushButton* omitCancel_;
    QWidget* chips_;
    QHBoxLayout* chipRow_;
};

}  // namespace ovenquill
