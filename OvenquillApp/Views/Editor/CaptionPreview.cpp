/*
 * Draws a preset's caption band for one shot and moment, and shows it through a child image view
 * that covers the widget. setValues turns its inputs into a key and a drawing job for that view;
 * the job calls the static render, which picks the page for the elapsed time and uses no widget
 * state. Whatever changes the picture has to be part of the key, since the key is what tells one
 * request from another.
 */
#include "OvenquillApp/Views/Editor/CaptionPreview.h"

#include "OvenquillCore/Finite.h"
#include "OvenquillApp/Views/Editor/RenderedImageView.h"
#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/CreativePresetRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

// The texts of the band: the plan's, with the shot's first clip.
CreativePresetRenderer::Content captionContent(const RenderPlan& plan, const Shot& shot) {
    // Several clips can belong to one shot; the first in plan order supplies the texts. A shot
    // without a clip passes null on.
    const auto clip =
        std::find_if(plan.clips.begin(), plan.clips.end(), [&](const RenderClip& c) { return c.shotID == shot.id; });
    return BaseCaptionLayout::content(plan, clip == plan.clips.end() ? nullptr : &*clip);
}

}  // namespace

BaseCaptionPreview::BaseCaptionPreview(MediaTaskService& media, QWidget* parent) : QWidget(parent) {
    setAccessibleName("Rendered recipe caption area");
    // It paints all of itself (black under the band): a new band paints
    // nothing under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    band_ = new RenderedImageView(media, this);
    connect(band_, &RenderedImageView::imageShown, this, &BaseCaptionPreview::imageShown);
}

BaseCaptionPreview::~BaseCaptionPreview() = default;

const QImage& BaseCaptionPreview::image() const { return band_->image(); }

QSizeF BaseCaptionPreview::bandSize(const VisualPreset& preset, VideoAspect aspect) {
    const PixelSize px = pixelSize(aspect);
    const double H = px.height;
    // The band takes a share of the frame's height with a lower bound. At a height of 1920 a
    // signature preset gets 403.2 and another one 393.6; at 720 the shares would be 151.2 and
    // 147.6, so the bounds of 180 and 170 apply.
    const double F = preset.isSignaturePreset() ? std::max(180.0, 0.21 * H) : std::max(170.0, 0.205 * H);
    return QSizeF(px.width, F);
}

QImage BaseCaptionPreview::render(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot,
                                  VideoAspect aspect, double duration, double elapsed) {
    const QSizeF size = bandSize(preset, aspect);
    const DesignScene scene = BaseCaptionLayout::scene(preset, shot.purpose == ShotPurpose::ingredients, size);
    const CreativePresetRenderer::Content content = captionContent(plan, shot);
    // At least one page, so that the last index, n - 1, is never negative.
    const int n = std::max<int>(1, static_cast<int>(CreativePresetRenderer::pages(scene, content, size).size()));
    const double d = std::max(finite(duration), 0.1);
    const double e = std::max(finite(elapsed), 0.0);
    // The pages share the duration equally. With 3 pages over 6 seconds, 2.5 seconds gives 3 * 2.5
    // / 6 = 1.25, so page 1; at 6 seconds the result 3 is held to the last page, 2.
    const int page = static_cast<int>(std::min<double>(n - 1, std::floor(std::min(n * e / d, 1e9))));
    return CreativePresetRenderer::image(scene, content, size, page, finite(elapsed), d, CreativePresetDocument());
}

void BaseCaptionPreview::setValues(const VisualPreset& preset, const RenderPlan& plan, const Shot& shot,
                                   VideoAspect aspect, double duration, double elapsed) {
    // Frames of 1/30 s: requests inside one frame draw the same band.
    const double frame = std::round(finite(elapsed) * 30) / 30;
    const CreativePresetRenderer::Content content = captionContent(plan, shot);
    // The texts go into the key as a hash, so editing a title or an ingredient asks for a new band
    // although the preset and shot ids stay the same.
    std::string texts = content.title + "\n" + content.author + "\n" + content.stepTitle + "\n" + content.stepText;
    for (const std::string& line : content.ingredients) texts += "\n" + line;
    const QString key = QString::fromStdString(preset.id.str() + "|" + preset.version.str() + "|" + shot.id.toString() +
                                               "|" + std::string(enumString(aspect)) + "|" +
                                               std::to_string(std::hash<std::string>{}(texts))) +
                        "|" + QString::number(duration) + "|" + QString::number(frame);
    // The values are captured by copy because the job can run on another thread after the caller's
    // references have gone.
    band_->request(key, [preset, plan, shot, aspect, duration, frame] {
        return render(preset, plan, shot, aspect, duration, frame);
    });
}

void BaseCaptionPreview::resizeEvent(QResizeEvent*) { band_->setGeometry(rect()); }

// Black until the first band is drawn.
void BaseCaptionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

}  // namespace ovenquill
