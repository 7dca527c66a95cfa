#pragma once

// The caption band of a built-in preset under the stage's picture, drawn by
// the renderer the export uses: its pages share the clip's duration and, on
// the ingredients shot, the list scrolls with the playhead. Bands are drawn
// off the GUI thread, one at a time; while one is drawn the last stays on
// screen, and only the newest request is drawn next.

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <QImage>
#include <QWidget>

namespace ovenquill {

class MediaTaskService;
class RenderedImageView;

class BaseCaptionPreview final : public QWidget {
    Q_OBJECT
public:
    explicit BaseCaptionPreview(MediaTaskService& media, QWidget* parent = nullptr);
    ~BaseCaptionPreview() override;

    void setValues(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot, VideoAspect aspect,
                   double duration, double elapsed);

    // The band's size for an aspect: the aspect's width by the footer height.
    static QSizeF bandSize(const VisualPreset& preset, VideoAspect aspect);
    // The band as the renderer draws it (blocks).
    static QImage render(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot, VideoAspect aspect,
                         double duration, double elapsed);
    const QImage& image() const;

signals:
    void imageShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RenderedImageView* band_;
};

}  // namespace ovenquill
