#pragma once

// One shot shown as a full page of a creator-layout preset: the page's
// artwork and texts, the take playing live in the page's video rectangle
// (reframed for the format), the text turning page by page with the
// playhead, and on the ingredients shot the rendered ingredient scroll.
// Page pictures are drawn off the GUI thread, newest request first.

#ifndef Q_MOC_RUN
#include "OvenquillApp/Playback/PlayerSyncController.h"
#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"
#endif

#include "OvenquillApp/Views/Editor/RenderedImageView.h"

#include <QWidget>

#include <filesystem>
#include <optional>

class QLabel;

namespace ovenquill {

class CroppedVideoPreview;

struct CreatorPageInputs {
    VisualPreset preset;
    RenderPlan plan;
    Shot shot;
    std::optional<EditDecision> decision;
    std::optional<std::filesystem::path> file;
    VideoAspect aspect = VideoAspect::vertical9x16;
    bool renderedIngredient = false;
    bool playing = false;
    double playhead = 0;
};

class CreatorPagePreview final : public QWidget {
    Q_OBJECT
public:
    explicit CreatorPagePreview(MediaTaskService& media, QWidget* parent = nullptr);

    void setInputs(const CreatorPageInputs& inputs);
    CroppedVideoPreview* player() const { return player_; }
    // Whether the preset shows this shot in this format.
    static bool canShow(const VisualPreset& preset, const Shot& shot, VideoAspect aspect);
    // The page text shown: its index and page count.
    int page() const { return page_; }
    int pageCount() const { return pages_; }
    // The bottom edge of the page badge; 0 while it is hidden.
    int pageBadgeBottom() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    std::optional<CreatorPageInputs> inputs_;
    bool showable_ = false;
    QRectF videoRect_;
    QSizeF canvas_;
    int page_ = 0;
    int pages_ = 1;
    CroppedVideoPreview* player_;
    RenderedImageView* overlay_;
    QLabel* badge_;
    QWidget* empty_;
};

}  // namespace ovenquill
