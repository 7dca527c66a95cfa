#pragma once

// What a preset draws over the rendered footage: the caption windows of a
// plan and their visibility, the creator layout's scenes, and the built-in
// look of presets without one (footer band, captions, step medallions,
// ingredient grid, corner logo, intro and outro slides). Each builder
// returns layers of the layer model; PresetLayerOverlay paints them into the
// frames of a render.

#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/OverlayLayer.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/Preset.h"

#include <QColor>
#include <QRectF>
#include <QSize>

#include <atomic>
#include <filesystem>
#include <list>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

using LayerPtr = std::shared_ptr<OverlayLayer>;

// One stretch of the output timeline during which one caption shows.
struct CaptionOverlayGroup {
    RenderClip clip;      // the first clip of the window
    double start = 0;     // seconds on the output timeline
    double duration = 0;  // seconds
    friend bool operator==(const CaptionOverlayGroup&, const CaptionOverlayGroup&) = default;
};

class PresetOverlay {
public:
    PresetOverlay() = delete;

    // --- Caption windows and visibility ---
    static std::vector<CaptionOverlayGroup> captionOverlayGroups(const RenderPlan& plan);
    static LayerAnimation continuousCaptionAnimation(double start, double duration);
    // Hides the layer outside [start, start + duration), fading in and out
    // over `fade` seconds (none when fade ≤ 0).
    static void show(OverlayLayer& layer, double start, double duration, double fade);
    // Shows the layer from the first frame for `duration`, fading out over
    // the last `fadeOut` seconds.
    static void showFromFirstFrame(OverlayLayer& layer, double duration, double fadeOut);

    // --- Creator scenes ---
    // One page of one scene as a layer tree of `size`, its entrance
    // animations and ingredient scroll starting at `start`.
    static LayerPtr exportLayer(const DesignScene& scene, const CreativePresetRenderer::Content& content, QSizeF size,
                                int page, const CreativePresetDocument& document, double start, double duration);
    // The same with the layout's pictures given (ArtworkStore::
    // embeddedPictures); the layers hold `document` and those pictures
    // only, never the layout's artwork bytes.
    static LayerPtr exportLayer(const DesignScene& scene, const CreativePresetRenderer::Content& content, QSizeF size,
                                int page, const std::shared_ptr<const CreativePresetDocument>& document,
                                const LayoutPictures& pictures, double start, double duration);
    // The scenes of a creator layout over the whole plan (nothing without one).
    static std::vector<LayerPtr> applyCreativeOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                      QSizeF renderSize);
    // The same with the artwork of `artwork`, which the layers of every
    // scene, page and output size of one render share.
    static std::vector<LayerPtr> applyCreativeOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                      QSizeF renderSize, ArtworkStore& artwork);

    // --- Built-in look ---
    // Every layer over the footage for one output size, back to front.
    static std::vector<LayerPtr> applyPresetOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                    QSizeF renderSize,
                                                    const std::optional<std::filesystem::path>& projectPackage);
    // The same with the artwork of `artwork`, which the layers of every
    // output size of one render share.
    static std::vector<LayerPtr> applyPresetOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                    QSizeF renderSize,
                                                    const std::optional<std::filesystem::path>& projectPackage,
                                                    ArtworkStore& artwork);

    // `frame` rectangles of these three are in bottom-left coordinates of a
    // parent `parentHeight` high, as the band layout is worked out.
    static LayerPtr medallionLayer(const std::string& title, const QImage& artwork, const QRectF& frame,
                                   double parentHeight, const VisualPreset& preset);
    static LayerPtr medallionLayer(const std::string& title, const std::shared_ptr<ArtworkPicture>& artwork,
                                   const QRectF& frame, double parentHeight, const VisualPreset& preset);
    static LayerPtr medallionLayer(const std::string& title, const QRectF& frame, double parentHeight,
                                   const VisualPreset& preset);
    static LayerPtr ingredientGridLayer(const std::vector<std::string>& lines, const std::string& fontName,
                                        double fontSize, const std::string& colour, const QRectF& frame,
                                        double parentHeight);

    // The one colour reading of preset colours, with `alpha` multiplied in.
    static QColor cgColor(const std::string& hex, double alpha);

    // A layer showing a text drawn once into a picture of the layer's size
    // (`frame` in top-left coordinates): lines from the top, wrapped.
    static LayerPtr textLayer(const QRectF& frame, const std::string& text, const std::string& fontName,
                              double pixelSize, QColor colour, Qt::Alignment alignment);

    // A rectangle in bottom-left coordinates of a parent `height` high, in
    // top-left coordinates.
    static QRectF flipped(const QRectF& bottomUp, double height) {
        return QRectF(bottomUp.x(), height - bottomUp.y() - bottomUp.height(), bottomUp.width(), bottomUp.height());
    }

    // The message of the first unusable piece of preset artwork (a file
    // under an asset root, or an image carried in the creator layout, that is
    // not a PNG or JPEG within its size limits or does not decode to its
    // end), or nothing. Missing files are not a problem: they fall back.
    static std::optional<std::string> checkArtwork(const VisualPreset& preset);

    // The same check with the decoding asked of `artwork` (once per file or
    // carried image for all the checks of one render).
    static std::optional<std::string> checkArtwork(const VisualPreset& preset, ArtworkStore& artwork);

    // Hooks for the video renderer that draw presets as described here. The
    // overlay hook refuses unusable artwork (PublishingPackError exportFailed)
    // before any frame is drawn. The overlays the hooks make share one
    // ArtworkStore: each artwork file and each image a creator layout
    // carries is decoded once for all of them, at the largest size any
    // output draws it at. The pictures of carried artwork read the layout's
    // own bytes (ArtworkStore::readLayoutsInPlace): the overlays must go
    // before the preset they are made from, as a render's do. A page lets
    // go of the pictures it draws once its own drawn picture is let go.
    static PresetSceneHooks sceneHooks();
    // The same with the store given (for tests).
    static PresetSceneHooks sceneHooks(const std::shared_ptr<ArtworkStore>& artwork);

private:
    static LayerPtr medallionLayer(const std::string& title, std::shared_ptr<LazyPicture> artwork, const QRectF& frame,
                                   double parentHeight, const VisualPreset& preset);
};

// Paints a layer list into the frames of a render. Spans of the timeline in
// which nothing changes are drawn once and reused: for each frame the layers
// below the first one that is moving come from one cached picture (a few
// spans are kept), and only the moving ones are painted afresh. As patches,
// the cached picture gives the bands of it that hold something, and the
// moving layers are painted into a picture of the rectangle they reach.
//
// Frames come nearly in time order, so the pictures drawn for a layer (a
// scene's page, a caption) are let go as soon as a frame is asked for past
// the last span in which the layer shows (by more than `forgetAfterSeconds`):
// a frame of that span still being composed finds the span's cached picture,
// and one asked for later than that draws them again, alike (a render's
// frames are at most a few frames apart).
class PresetLayerOverlay : public FrameOverlay {
public:
    PresetLayerOverlay(QSize size, std::vector<LayerPtr> layers);
    void paint(QImage& frame, double seconds, VideoAspect aspect) const override;
    bool patches(double seconds, VideoAspect aspect, double maxShare, std::vector<OverlayPatch>& out) const override;

    // The overlay alone at `seconds`, on transparency.
    QImage picture(double seconds) const;
    const std::vector<LayerPtr>& layers() const { return layers_; }

    static constexpr double forgetAfterSeconds = 0;
    // The most cached pictures of spans kept at once.
    static constexpr std::size_t keptComposites = 2;

private:
    struct Composite {
        std::once_flag once;
        QImage image;  // cropped to what it covers
        QPoint offset;
        std::vector<QRect> areas;  // the parts of `image` that hold something
    };
    std::shared_ptr<Composite> composite(int span, std::size_t count, double seconds) const;
    // The span of the timeline `seconds` falls in, and the first layer that
    // moves within it (the count of layers when none does).
    std::pair<int, std::size_t> split(double seconds) const;
    // Lets go of the pictures of the layers that showed last long enough
    // before `seconds`.
    void forgetPast(double seconds) const;

    QSize size_;
    std::vector<LayerPtr> layers_;
    std::vector<double> breaks_;
    // For each layer, the end of the last span in which it may show.
    std::vector<double> shownUntil_;
    mutable std::mutex mutex_;
    mutable std::vector<bool> forgotten_;
    // The earliest time at which a layer not yet forgotten is let go.
    mutable std::atomic<double> nextForget_{0};
    mutable std::list<std::pair<int, std::shared_ptr<Composite>>> composites_;
};

}  // namespace ovenquill
