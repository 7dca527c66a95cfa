#pragma once

// The card of the intro or outro slide on the video editor's timeline: a
// small preview, the slide's name and the time it will have in the video;
// clicking it selects the slide, and its context menu takes the slide off
// the timeline.

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"

#ifndef Q_MOC_RUN
#include "OvenquillExport/SplashSlides.h"
#endif

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;

namespace ovenquill {

class BrandedSlidePreview;

class TitleSlideTimelineCard : public ButtonBox {
    Q_OBJECT
public:
    TitleSlideTimelineCard(StudioModel& model, const VisualPreset& preset, BrandedSlideKind kind, VideoAspect aspect,
                           bool isSelected, std::function<void()> edit, QWidget* parent = nullptr);

    void setPreset(const VisualPreset& preset);
    void setAspect(VideoAspect aspect);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // The time the slide will have in the video; above 0 when included.
    double duration() const { return duration_; }
    bool isIncluded() const { return duration_ > 0; }
    BrandedSlidePreview* preview() const { return preview_; }

    // "Delete from Timeline".
    void deleteFromTimeline();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    StudioModel& model_;
    VisualPreset preset_;
    BrandedSlideKind kind_;
    VideoAspect aspect_;
    bool selected_;
    std::function<void()> edit_;
    double duration_ = 0;
    BrandedSlidePreview* preview_ = nullptr;
    QLabel* durationLabel_ = nullptr;
    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
};

}  // namespace ovenquill
