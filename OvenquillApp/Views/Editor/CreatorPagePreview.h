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

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QLabel;

namespace ovenquill {

class CroppedVideoPreview;

// A picture drawn by a job off the GUI thread, stretched over the widget;
// while a job runs the last picture stays, and only the newest request runs
// next.
class RenderedImageView final : public QWidget {
    Q_OBJECT
public:
    explicit RenderedImageView(QWidget* parent = nullptr);
    void request(const QString& key, std::function<QImage()> job);
    void clear();
    const QImage& image() const { return image_; }
    const QString& shownKey() const { return shownKey_; }

signals:
    void imageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startNext();
    QImage image_;
    bool running_ = false;
    quint64 generation_ = 0;
    std::function<QImage()> pending_;
    QString pendingKey_, shownKey_;
};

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
    explicit CreatorPagePreview(QWidget* parent = nullptr);

    void setInputs(const CreatorPageInputs& inputs);
    CroppedVideoPreview* player() const { return player_; }
    // Whether the preset shows this shot in this format.
    static bool canShow(const VisualPreset& preset, const Shot& shot, VideoAspect aspect);
    // The page text shown: its index and page count.
    int page() const { return page_; }
    int pageCount() const { return pages_; }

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
