#pragma once

// Intro and outro slides of presets without a creator layout, the frames and
// ornaments drawn on them, and still pictures of both kinds of slide.
//
// Slide geometry is worked out with the origin at the bottom left and y
// growing upwards (SplashLayout holds such rectangles); the layers built
// from it are in the layer model's top-left coordinates.

#include "OvenquillExport/OverlayLayer.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <QImage>
#include <QRectF>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovenquill {

enum class BrandedSlideKind { intro, outro };

struct SplashLayout {
    double logoMaxWidth = 0;
    double logoMaxHeight = 0;
    double logoY = 0;
    QRectF titleFrame;     // bottom-left origin
    QRectF subtitleFrame;  // bottom-left origin
    QRectF dividerFrame;   // bottom-left origin
};

class SplashSlides {
public:
    SplashSlides() = delete;

    static SplashLayout splashLayout(const QRectF& slide);

    // Below `low` gives `low`; at or above `high`, or not a number, gives `high`.
    static double clampScale(double value, double low, double high);

    // The whole slide as one layer of the slide's size.
    static std::shared_ptr<OverlayLayer> splashLayer(const VisualPreset& preset, const PresetBranding& branding,
                                                     const std::string& title,
                                                     const std::optional<std::string>& subtitle,
                                                     const std::optional<BrandedSlideDesign>& design,
                                                     const std::optional<std::filesystem::path>& projectPackage,
                                                     const QRectF& slide);
    // The same with the artwork of `artwork` (shared by the layers of one render).
    static std::shared_ptr<OverlayLayer> splashLayer(const VisualPreset& preset, const PresetBranding& branding,
                                                     const std::string& title,
                                                     const std::optional<std::string>& subtitle,
                                                     const std::optional<BrandedSlideDesign>& design,
                                                     const std::optional<std::filesystem::path>& projectPackage,
                                                     const QRectF& slide, ArtworkStore& artwork);

    static std::shared_ptr<OverlayLayer> adaptiveOrnateFrameLayer(const QImage& image, const QRectF& slide);
    static std::shared_ptr<OverlayLayer> adaptiveOrnateFrameLayer(const std::shared_ptr<ArtworkPicture>& picture,
                                                                  const QRectF& slide);
    static std::shared_ptr<OverlayLayer> decorativeFrameLayer(const QRectF& slide, const std::string& colour);
    // `frame` is in bottom-left coordinates of a slide `slideHeight` high.
    static std::shared_ptr<OverlayLayer> ornamentalRuleLayer(const QRectF& frame, double slideHeight,
                                                             const std::string& colour);

    // The point size a text block is drawn at: stepping down one point from
    // the start size while the text does not fit, never below the minimum.
    static double fittedSize(const QString& text, const std::string& fontName, double startSize, double minimumSize,
                             const QSizeF& block);

    // A still picture of the intro or outro slide at `size` (rounded to
    // whole pixels, at least 1): the creator scene of a creator layout, or
    // the built-in slide. Nothing when no picture can be made.
    static std::optional<QImage> slidePreviewImage(const RenderPlan& plan, const VisualPreset& preset,
                                                   BrandedSlideKind kind, QSizeF size,
                                                   const std::optional<std::filesystem::path>& projectPackage);

    // The branding used on slides: the preset's, or one with only its name.
    static PresetBranding slideBranding(const VisualPreset& preset);

private:
    // The frame's pieces, each showing the contents `piece` gives for the
    // piece's frame size and the part of the picture it shows.
    static std::shared_ptr<OverlayLayer> adaptiveOrnateFrameLayer(
        const std::function<std::shared_ptr<LazyPicture>(QSizeF frame, const QRectF& part)>& piece,
        const QRectF& slide);
};

}  // namespace ovenquill
