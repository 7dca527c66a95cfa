/*
 * Builds the opening or closing slide as a tree of layers and can paint it into a still picture.
 * splashLayer stacks the background picture and its tint, a frame, the logo, the title, the
 * subtitle and the ornaments, in that order, since later layers lie over earlier ones. Project
 * artwork is tried first, then the preset's, and signature presets fall back to drawn ornaments.
 * splashLayout works out the frames from the slide's shape, fittedSize picks the text sizes, and
 * each rectangle is flipped from bottom-left to top-left coordinates when its layer is made.
 */
#include "OvenquillExport/SplashSlides.h"

#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/TextEngine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// An unset field stays unset here instead of turning into an empty string.
std::optional<std::string> str(const std::optional<Text>& t) {
    return t ? std::optional<std::string>(t->str()) : std::nullopt;
}

}  // namespace

PresetBranding SplashSlides::slideBranding(const VisualPreset& preset) {
    if (preset.branding) return *preset.branding;
    PresetBranding b;
    b.brandName = preset.name;
    return b;
}

double SplashSlides::clampScale(double value, double low, double high) {
    if (!(value < high)) return high;  // at or above, or not a number
    // NaN never gets this far; std::max would hand it straight back, because a comparison with NaN
    // is false.
    return std::max(value, low);
}

// Stacks the blocks upwards: subtitle, title, logo. Only the slide's width and height count, not
// its origin. On 1920x1080 the subtitle starts at y 248.7 and is 53.2 high, the title runs from
// 323.9 to 540, and the logo stands on 574.5.
SplashLayout SplashSlides::splashLayout(const QRectF& slide) {
    const double W = slide.width(), H = slide.height();
    const double S = std::min(W, H);
    // The test for H avoids a division by zero. 1920x1080 gives 1.78 and takes the first branch,
    // 1080x1080 the second, 1080x1350 (0.8) the third and 1080x1920 (0.56) the last.
    const double aspect = H <= 1 ? W : W / H;
    // Only the margin has a default. The other three are unset until a branch sets them, so a new
    // branch must set them all. The narrower the slide, the larger the logo's share of the width
    // and the higher the text begins.
    double margin = 0.12 * W, logoWidthShare, logoHeightShare, rise;
    if (aspect >= 1.35) {
        margin = 0.2 * W;
        logoWidthShare = 0.25;
        logoHeightShare = 0.41;
        rise = 0.035;
    } else if (aspect >= 0.9) {
        logoWidthShare = 0.34;
        logoHeightShare = 0.39;
        rise = 0.065;
    } else if (aspect >= 0.68) {
        logoWidthShare = 0.40;
        logoHeightShare = 0.36;
        rise = 0.11;
    } else {
        logoWidthShare = 0.47;
        logoHeightShare = 0.32;
        rise = 0.18;
    }
    const double inset = 0.21 * S;
    const double top = H - inset;
    // The height left between an inset at the top and one at the bottom; on 1920x1080 that is 1080
    // - 2 * 226.8 = 626.4. The vertical shares below are taken from it.
    const double body = std::max(0.42 * S, top - inset);
    const double subtitleHeight = std::max(34.0, std::min(0.085 * body, 0.052 * S));
    const double contentWidth = W - 2 * margin;
    SplashLayout l;
    l.logoMaxWidth = std::min(logoWidthShare * W, contentWidth);
    l.logoMaxHeight = logoHeightShare * body;
    l.logoY = top - logoHeightShare * body - 0.035 * body;
    l.subtitleFrame = QRectF(margin, rise * body + inset, contentWidth, subtitleHeight);
    const double titleY = l.subtitleFrame.y() + l.subtitleFrame.height() + 0.035 * body;
    // The title gets what is left between the subtitle and the logo, so logoY and titleY must be
    // known first. The floor of 0.1 * S keeps the frame from vanishing or turning negative.
    l.titleFrame = QRectF(margin, titleY, contentWidth, std::max(0.1 * S, l.logoY - 0.055 * body - titleY));
    l.dividerFrame = QRectF(0.36 * W, 0.185 * S, 0.28 * W, 0.03 * S);
    return l;
}

double SplashSlides::fittedSize(const QString& text, const std::string& fontName, double startSize, double minimumSize,
                                const QSizeF& block) {
    // A start size that is NaN or infinite ends in the minimum, or in 12 when that is not finite
    // either.
    double size = std::max(startSize, minimumSize);
    if (!std::isfinite(size)) return std::isfinite(minimumSize) ? minimumSize : 12;
    const QString limited = text.left(CreativePresetRenderer::maximumTextLength);
    // Sizes are tried one whole point apart from the start: from 64 with a minimum of 33.28 the
    // last one tested is 34, then 33 ends the loop and the final max lifts it to 33.28. The
    // minimum itself is not tested, so text at that size may still be taller than the block.
    while (size > minimumSize) {
        TextStyle style;
        style.font = PresetFonts::resolved(fontName, size);
        style.alignment = Qt::AlignHCenter;
        // The cheap estimate comes first, so text far too long for the block is turned down
        // without being laid out. Only the height is compared, because the layout wraps lines to
        // the block's width.
        if (limited.size() <= TextEngine::capacity(style, block.width(), block.height()) &&
            block.height() >= std::ceil(TextEngine::measure(limited, style, block.width())))
            break;
        size -= 1;
    }
    return std::max(size, minimumSize);
}

namespace {

// The frame is in top-left coordinates, so callers flip theirs first. The contents are requested
// for the same size and gravity the layer is given; change them together. Masking cuts off what an
// aspect-filling picture has beyond the frame.
LayerPtr imageLayer(const std::shared_ptr<ArtworkPicture>& picture, const QRectF& frame, ContentsGravity gravity) {
    auto layer = OverlayLayer::make(frame, "image");
    layer->contents = artworkContents(picture, frame.size(), gravity);
    layer->gravity = gravity;
    layer->masksToBounds = true;
    return layer;
}

// Fits the size in the unflipped rectangle, which has the same width and height as the flipped
// one. The fitting assumes centred text, matching the alignment passed to the layer.
LayerPtr textBlock(const QString& text, const std::string& fontName, double startSize, double minimumSize,
                   QColor colour, const QRectF& bottomUp, double slideHeight) {
    const double size = SplashSlides::fittedSize(text, fontName, startSize, minimumSize, bottomUp.size());
    return PresetOverlay::textLayer(PresetOverlay::flipped(bottomUp, slideHeight), text.toStdString(), fontName, size,
                                    colour, Qt::AlignHCenter);
}

}  // namespace

LayerPtr SplashSlides::splashLayer(const VisualPreset& preset, const PresetBranding& branding, const std::string& title,
                                   const std::optional<std::string>& subtitle,
                                   const std::optional<BrandedSlideDesign>& designIn,
                                   const std::optional<fs::path>& package, const QRectF& slide) {
    // This store lives for one call only, so pictures loaded here are not shared with another
    // slide.
    ArtworkStore artwork;
    return splashLayer(preset, branding, title, subtitle, designIn, package, slide, artwork);
}

LayerPtr SplashSlides::splashLayer(const VisualPreset& preset, const PresetBranding& branding, const std::string& title,
                                   const std::optional<std::string>& subtitle,
                                   const std::optional<BrandedSlideDesign>& designIn,
                                   const std::optional<fs::path>& package, const QRectF& slide, ArtworkStore& artwork) {
    const BrandedSlideDesign design = designIn.value_or(BrandedSlideDesign::neutral());
    const double W = slide.width(), H = slide.height();
    const double S = std::min(W, H);
    const bool sig = preset.isSignaturePreset();
    // Used twice: as the plain background and as the tint over a picture.
    const std::string slideColour = design.backgroundHex ? design.backgroundHex->str() : preset.colors.background.str();
    auto root = OverlayLayer::make(QRectF(0, 0, W, H), "splash");
    root->background = PresetOverlay::cgColor(slideColour, 1);
    const QRectF whole(0, 0, W, H);

    // Background picture and its tint.
    std::shared_ptr<ArtworkPicture> background = artwork.projectPicture(str(design.backgroundRelativePath), package);
    // The preset's picture steps in only if the design also names no colour; otherwise it would
    // cover the colour the design asked for.
    if (!background && !design.backgroundHex) background = artwork.presetPicture(str(branding.splashBackgroundAsset));
    if (background) {
        root->add(imageLayer(background, whole, ContentsGravity::aspectFill));
        auto tint = OverlayLayer::make(whole, "tint");
        tint->background = PresetOverlay::cgColor(slideColour, 0.35);
        root->add(tint);
    }

    // Frame artwork.
    if (auto frame = artwork.projectPicture(str(design.frameRelativePath), package))
        root->add(imageLayer(frame, whole, ContentsGravity::aspect));
    else if (auto ornate = artwork.presetPicture(str(branding.frameOverlayAsset)))
        root->add(adaptiveOrnateFrameLayer(ornate, whole));
    else if (sig)
        root->add(decorativeFrameLayer(whole, preset.colors.accent));

    const SplashLayout layout = splashLayout(whole);
    // Offsets are shares of the slide, held to a quarter of it either way: at most 480 across on a
    // 1920 wide slide. The coordinates are still bottom-left, so a positive dy moves the content
    // up. Title, subtitle and logo move together; the divider and rules stay put.
    const double dx = W * clampScale(design.contentOffsetX, -0.25, 0.25);
    const double dy = H * clampScale(design.contentOffsetY, -0.25, 0.25);
    const QRectF titleFrame = layout.titleFrame.translated(dx, dy);
    const QRectF subtitleFrame = layout.subtitleFrame.translated(dx, dy);

    // Logo.
    std::shared_ptr<ArtworkPicture> logo = artwork.projectPicture(str(design.logoRelativePath), package);
    if (!logo) logo = artwork.presetPicture(str(branding.logoAsset));
    if (logo) {
        // Both floors guard divisions: a height of 0 counts as 1, and an aspect of 0 would break
        // bw / aspect below.
        const double aspect =
            std::max(0.01, static_cast<double>(logo->size().width()) / std::max(1, logo->size().height()));
        const double scale = clampScale(design.logoScale, 0.5, 1.6);
        const double bw = layout.logoMaxWidth * scale, bh = layout.logoMaxHeight * scale;
        // Fits the logo into the box without changing its shape. In a box of 480 x 256.8, a logo
        // of 1000x250 (aspect 4) becomes 480 x 120, and a square one is limited by the height to
        // 256.8 x 256.8.
        const double lh = std::min(bh, bw / aspect);
        const double lw = bh < bw / aspect ? aspect * bh : bw;
        // logoY is the bottom edge, so a logo scaled up grows upwards, away from the title.
        const QRectF frame(dx + (W - lw) / 2, layout.logoY + dy, lw, lh);
        root->add(imageLayer(logo, PresetOverlay::flipped(frame, H), ContentsGravity::aspect));
    }

    // Fonts must be registered before the text blocks are made: fittedSize resolves them by name
    // and measures with them, and a font not yet known would give sizes for another one.
    PresetAssets::registerPresetFonts();
    PresetAssets::registerProjectFont(str(design.titleFontRelativePath), package);
    PresetAssets::registerProjectFont(str(design.supportingFontRelativePath), package);

    // With a shorter side of 1080 the title starts at 64 points and may shrink to 33.28; a
    // titleScale of 1.6 makes that 102.4 and about 53.2.
    const double start = std::min(0.06 * H, S * 64 / 1080) * clampScale(design.titleScale, 0.6, 1.6);
    const std::string titleFont =
        design.titleFontName ? design.titleFontName->str() : preset.typography.titleFont.str();
    root->add(textBlock(QString::fromStdString(title), titleFont, start, std::max(18.0, 0.52 * start),
                        PresetOverlay::cgColor(preset.colors.foreground, 1), titleFrame, H));
    if (subtitle && !subtitle->empty()) {
        const double subStart = std::min(0.032 * H, S * 30 / 1080);
        const std::string font =
            design.supportingFontName ? design.supportingFontName->str() : preset.typography.bodyFont.str();
        // Upper-cased before fitting, since capitals are usually wider and the size must suit the
        // text as drawn.
        root->add(textBlock(TextEngine::upper(QString::fromStdString(*subtitle)), font, subStart,
                            std::max(13.0, 0.62 * subStart), PresetOverlay::cgColor(preset.colors.accent, 1),
                            subtitleFrame, H));
    }

    // The test is whether the branding names a frame picture, not whether one was found.
    if (sig && !branding.frameOverlayAsset) {
        if (auto divider = artwork.presetPicture(str(branding.ornamentalDividerAsset))) {
            root->add(imageLayer(divider, PresetOverlay::flipped(layout.dividerFrame, H), ContentsGravity::aspect));
        } else {
            // Both y values count from the bottom, so the first rule is near the top edge and the
            // second near the bottom one: 955.8 and 113.4 on a slide 1080 high.
            root->add(ornamentalRuleLayer(QRectF(0.32 * W, 0.885 * H, 0.36 * W, 0.025 * H), H, preset.colors.accent));
            root->add(ornamentalRuleLayer(QRectF(0.36 * W, 0.105 * H, 0.28 * W, 0.025 * H), H, preset.colors.accent));
        }
    }
    return root;
}

LayerPtr SplashSlides::adaptiveOrnateFrameLayer(const QImage& image, const QRectF& slide) {
    auto picture = std::make_shared<LazyPicture>(image);
    // Every piece shares this one whole picture and shows its own part through contentsRect.
    return adaptiveOrnateFrameLayer([&](QSizeF, const QRectF&) { return picture; }, slide);
}

LayerPtr SplashSlides::adaptiveOrnateFrameLayer(const std::shared_ptr<ArtworkPicture>& picture, const QRectF& slide) {
    // Here each piece gets contents of its own, made for its frame size and its part of the
    // picture. The lambda holds references to locals, which works because it is called only while
    // the frame is being built.
    return adaptiveOrnateFrameLayer(
        [&](QSizeF frame, const QRectF& part) {
            return artworkContents(picture, frame, ContentsGravity::resize, part);
        },
        slide);
}

LayerPtr SplashSlides::adaptiveOrnateFrameLayer(
    const std::function<std::shared_ptr<LazyPicture>(QSizeF frame, const QRectF& part)>& piece, const QRectF& slide) {
    // Cuts the picture into sixteen pieces around an open centre: four corners, a middle ornament
    // on each side and the eight runs between them. Corners and middles keep a size tied to the
    // slide's shorter side, while the runs stretch to fill the rest, so one picture suits slides
    // of any shape.
    const double W = slide.width(), H = slide.height(), S = std::min(W, H);
    auto container = OverlayLayer::make(slide, "ornateFrame");
    const QRectF inner = QRectF(0, 0, W, H).adjusted(0.025 * S, 0.025 * S, -0.025 * S, -0.025 * S);
    const double iW = inner.width(), iH = inner.height();
    // The caps of 0.22 mean that two corners and a middle take at most 0.66 of a side, which
    // leaves room for the runs. On 1920x1080 the corners are 156.6 square, the middles 194.4 long
    // and each horizontal run 679.2.
    const double cw = std::min(0.22 * iW, 0.145 * S), ch = std::min(0.22 * iH, 0.145 * S);
    const double mw = std::min(0.22 * iW, 0.18 * S), mh = std::min(0.22 * iH, 0.18 * S);
    // Bottom-left coordinates, as the pieces are laid out.
    const double minX = inner.left(), minY = inner.top(), maxX = inner.right(), maxY = inner.bottom();
    const double midX = inner.center().x(), midY = inner.center().y();
    struct Piece {
        QRectF contents;  // unit rectangle, y from the image's bottom
        QRectF frame;     // bottom-left coordinates
    };
    // Cut lines between the pieces, from left to right and from bottom to top. Neighbours share
    // them, so no gap or overlap arises.
    const double bl = minX + cw, cl = midX - mw / 2, cr = midX + mw / 2, br = maxX - cw;
    const double lb = minY + ch, cb = midY - mh / 2, ct = midY + mh / 2, lt = maxY - ch;
    const Piece pieces[] = {
        {{0, 0, 0.095, 0.19}, {minX, minY, cw, ch}},
        {{0.905, 0, 0.095, 0.19}, {maxX - cw, minY, cw, ch}},
        {{0, 0.81, 0.095, 0.19}, {minX, maxY - ch, cw, ch}},
        {{0.905, 0.81, 0.095, 0.19}, {maxX - cw, maxY - ch, cw, ch}},
        {{0.095, 0, 0.35, 0.19}, {bl, minY, cl - bl, ch}},
        {{0.445, 0, 0.11, 0.19}, {cl, minY, mw, ch}},
        {{0.555, 0, 0.35, 0.19}, {cr, minY, br - cr, ch}},
        {{0.095, 0.81, 0.35, 0.19}, {bl, maxY - ch, cl - bl, ch}},
        {{0.445, 0.81, 0.11, 0.19}, {cl, maxY - ch, mw, ch}},
        {{0.555, 0.81, 0.35, 0.19}, {cr, maxY - ch, br - cr, ch}},
        {{0, 0.19, 0.095, 0.22}, {minX, lb, cw, cb - lb}},
        {{0, 0.41, 0.095, 0.18}, {minX, cb, cw, mh}},
        {{0, 0.59, 0.095, 0.22}, {minX, ct, cw, lt - ct}},
        {{0.905, 0.19, 0.095, 0.22}, {maxX - cw, lb, cw, cb - lb}},
        {{0.905, 0.41, 0.095, 0.18}, {maxX - cw, cb, cw, mh}},
        {{0.905, 0.59, 0.095, 0.22}, {maxX - cw, ct, cw, lt - ct}},
    };
    for (const Piece& p : pieces) {
        // Written as a negation so that NaN sizes are skipped along with empty ones.
        if (!(p.frame.width() > 0) || !(p.frame.height() > 0)) continue;
        auto layer = OverlayLayer::make(PresetOverlay::flipped(p.frame, H), "piece");
        layer->gravity = ContentsGravity::resize;
        // The part is turned to count from the top, like the flipped frame: a bottom corner with y
        // 0 and height 0.19 gets y 0.81. It must be set before the contents are requested, as it
        // is passed on to `piece`.
        layer->contentsRect =
            QRectF(p.contents.x(), 1 - p.contents.y() - p.contents.height(), p.contents.width(), p.contents.height());
        layer->contents = piece(p.frame.size(), layer->contentsRect);
        container->add(layer);
    }
    return container;
}

LayerPtr SplashSlides::decorativeFrameLayer(const QRectF& slide, const std::string& colour) {
    const double W = slide.width(), H = slide.height();
    auto layer = OverlayLayer::make(slide, "drawnFrame");
    QPainterPath path;
    // The margins follow width and height separately, while the corner radius, flourishes and
    // their inset follow the height alone.
    const QRectF r = QRectF(0, 0, W, H).adjusted(0.035 * W, 0.055 * H, -0.035 * W, -0.055 * H);
    path.addRoundedRect(r, 0.045 * H, 0.045 * H);
    const double c = 0.052 * H, k = 0.022 * H;
    // Corner points in bottom-left coordinates.
    const QPointF corners[] = {{r.left() + k, r.top() + k},
                               {r.right() - k, r.top() + k},
                               {r.left() + k, r.bottom() - k},
                               {r.right() - k, r.bottom() - k}};
    QPainterPath flourishes;
    for (int i = 0; i < 4; ++i) {
        const QPointF p = corners[i];
        // The signs point from each corner into the slide: +1 across for the left corners, +1
        // upwards for the bottom two. One set of curve offsets then serves all four.
        const double sx = (i == 0 || i == 2) ? 1 : -1;
        const double sy = i < 2 ? 1 : -1;
        flourishes.moveTo(p.x() + sx * c, p.y());
        // The control point lies close to the corner, so the curve bends towards it; the second,
        // shorter curve sits just inside the first.
        flourishes.quadTo(p.x() + sx * 0.22 * c, p.y() + sy * 0.22 * c, p.x(), p.y() + sy * c);
        flourishes.moveTo(p.x() + sx * 0.7 * c, p.y() + sy * 0.16 * c);
        flourishes.quadTo(p.x() + sx * 0.27 * c, p.y() + sy * 0.27 * c, p.x() + sx * 0.16 * c, p.y() + sy * 0.7 * c);
    }
    // Maps y to H - y, so a point at the bottom, y 0, lands on H.
    const QTransform toTopLeft(1, 0, 0, -1, 0, H);
    layer->shape = toTopLeft.map(path);
    layer->shape.addPath(toTopLeft.map(flourishes));
    layer->shapeStroke = PresetOverlay::cgColor(colour, 0.88);
    layer->lineWidth = std::max(2.0, 0.0015 * W);
    return layer;
}

LayerPtr SplashSlides::ornamentalRuleLayer(const QRectF& frame, double slideHeight, const std::string& colour) {
    const double w = frame.width(), h = frame.height();
    auto container = OverlayLayer::make(PresetOverlay::flipped(frame, slideHeight), "rule");
    const double t = std::max(2.0, 0.12 * h);
    // The bars cover 0 to 0.43 and 0.57 to 1 of the width. The diamond reaches at most 0.045 of
    // the width from the centre, inside the half gap of 0.07, so it never touches them.
    for (double x : {0.0, 0.57 * w}) {
        // Flipped within the rule's own height, as the bar's frame is relative to the container
        // and not to the slide.
        auto bar = OverlayLayer::make(PresetOverlay::flipped(QRectF(x, (h - t) / 2, 0.43 * w, t), h), "bar");
        bar->background = PresetOverlay::cgColor(colour, 0.9);
        container->add(bar);
    }
    auto diamond = OverlayLayer::make(QRectF(0, 0, w, h), "diamond");
    const double d = std::min(0.045 * w, 0.33 * h);
    QPainterPath path;
    path.moveTo(w / 2, h / 2 - d);
    path.lineTo(w / 2 + d, h / 2);
    path.lineTo(w / 2, h / 2 + d);
    path.lineTo(w / 2 - d, h / 2);
    path.closeSubpath();
    diamond->shape = path;
    diamond->shapeFill = PresetOverlay::cgColor(colour, 1);
    container->add(diamond);
    return container;
}

std::optional<QImage> SplashSlides::slidePreviewImage(const RenderPlan& plan, const VisualPreset& preset,
                                                      BrandedSlideKind kind, QSizeF size,
                                                      const std::optional<fs::path>& package) {
    // std::clamp lets NaN through, and converting that to int is undefined, so such sizes are
    // refused first.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) return std::nullopt;
    const int w = static_cast<int>(std::clamp(std::round(size.width()), 1.0, 8192.0));
    const int h = static_cast<int>(std::clamp(std::round(size.height()), 1.0, 8192.0));
    if (preset.creativeLayout) {
        const SceneRole role = kind == BrandedSlideKind::intro ? SceneRole::opening : SceneRole::closing;
        // The first scene with the wanted role is used. A layout without one falls through to the
        // built-in slide below.
        for (const DesignScene& s : preset.creativeLayout->scenes) {
            if (s.role != role) continue;
            return CreativePresetRenderer::image(s, CreativePresetRenderer::Content::make(plan, nullptr), QSizeF(w, h),
                                                 0, 3.0, std::nullopt, *preset.creativeLayout);
        }
    }
    const bool intro = kind == BrandedSlideKind::intro;
    LayerPtr layer = splashLayer(preset, slideBranding(preset), intro ? plan.introTitle.str() : plan.outroTitle.str(),
                                 str(intro ? plan.introSubtitle : plan.outroSubtitle),
                                 intro ? plan.introDesign : plan.outroDesign, package, QRectF(0, 0, w, h));
    QImage image = PresetFonts::canvas(w, h);
    QPainter painter(&image);
    layer->paint(painter, 0);
    return image;
}

}  // namespace ovenquill
