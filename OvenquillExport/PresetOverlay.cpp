/*
 * Turns a preset and a render plan into timed picture layers and paints them into video frames.
 * applyPresetOverlay builds the built-in look, or hands over to applyCreativeOverlay when the
 * preset has a creator layout; both take their caption times from captionOverlayGroups.
 * exportLayer makes one page of a scene into layers, most of whose pictures are drawn when first
 * needed. The hooks at the end check the artwork, build the layers for a target and wrap them in
 * PresetLayerOverlay, which draws the still layers once per span of time and the moving ones for
 * each frame. Layers ask for artwork sizes while they are built, so building has to come before
 * painting.
 */
#include "OvenquillExport/PresetOverlay.h"

#include "OvenquillCore/Finite.h"
#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillExport/TextEngine.h"
#include "OvenquillPresets/HexColor.h"
#include "OvenquillPresets/PresetValidation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Turns negative, infinite and not-a-number lengths into 0, so that one bad value cannot spoil the
// sums of times built on it.
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }
// Rounds to the nearest 1/600 of a second: 1.2345 s becomes 741/600 = 1.235 s. It does not filter
// infinities, so callers do that first.
double on600(double seconds) { return std::round(seconds * 600.0) / 600.0; }

std::optional<std::string> optionalString(const std::optional<Text>& t) {
    return t ? std::optional<std::string>(t->str()) : std::nullopt;
}

// A shared copy of a creator layout without the artwork it carries.
std::shared_ptr<const CreativePresetDocument> withoutArtwork(const CreativePresetDocument& document) {
    // Copied member by member so that the artwork bytes are not duplicated even for a moment. A
    // member added to the layout needs a line here too, or pages drawn from this copy will lack
    // it.
    auto copy = std::make_shared<CreativePresetDocument>();
    copy->schemaVersion = document.schemaVersion;
    copy->id = document.id;
    copy->name = document.name;
    copy->version = document.version;
    copy->canvasFormat = document.canvasFormat;
    copy->scenes = document.scenes;
    copy->assets = document.assets;
    copy->localUseOnly = document.localUseOnly;
    return copy;
}

// `keyTimes` are fractions of `duration` from 0 to 1, with one entry in `values` for each; `begin`
// and `duration` are in seconds.
LayerAnimation keyframes(std::string key, AnimatedProperty property, double begin, double duration,
                         std::vector<double> keyTimes, std::vector<double> values, bool fillBoth) {
    LayerAnimation a;
    a.key = std::move(key);
    a.property = property;
    a.begin = begin;
    a.duration = duration;
    a.keyTimes = std::move(keyTimes);
    a.values = std::move(values);
    a.fillBoth = fillBoth;
    return a;
}

}  // namespace

// --- Caption windows ------------------------------------------------------------

std::vector<CaptionOverlayGroup> PresetOverlay::captionOverlayGroups(const RenderPlan& plan) {
    std::vector<CaptionOverlayGroup> groups;
    // Windows follow the timeline as rendered: each clip takes its real
    // length (the renderer lays clips back to back after the intro).
    double t = on600(nonNegative(plan.introDurationSeconds));
    for (const RenderClip& clip : plan.clips) {
        // A trim that ends before it starts counts as 0 seconds. Such a clip can still open a
        // window of length 0, which users of the windows have to expect.
        const double d = nonNegative(clip.trimOut.seconds() - clip.trimIn.seconds());
        // Neighbouring clips with the same title, caption and purpose share a window, so the
        // caption does not restart at the cut. After a 2 s intro, clips of 3 s and 4 s with one
        // caption and a 5 s clip with another give windows at 2 s for 7 s and at 9 s for 5 s. Only
        // the last window is compared, so a caption that comes back later gets a new one.
        if (!groups.empty() && groups.back().clip.title == clip.title &&
            groups.back().clip.captionText == clip.captionText && groups.back().clip.purpose == clip.purpose)
            groups.back().duration += d;
        else
            groups.push_back({clip, t, d});
        t += d;
    }
    return groups;
}

// Full opacity from start to end without a fade, so that windows laid end to end switch without a
// dip between them. The length is raised to at least 0.1 s, and a negative start becomes 0.
LayerAnimation PresetOverlay::continuousCaptionAnimation(double start, double duration) {
    return keyframes("clipVisibility", AnimatedProperty::opacity, std::max(0.0, finite(start)),
                     std::max(0.1, finite(duration, 0.1)), {0, 1}, {1, 1}, false);
}

// The layer's own opacity is set to 0, so it is the animation that makes it visible. The fade test
// is written as a negation so that a fade that is not a number also takes the hard cut.
void PresetOverlay::show(OverlayLayer& layer, double start, double duration, double fade) {
    layer.opacity = 0;
    if (!(fade > 0)) {
        layer.animations.push_back(continuousCaptionAnimation(start, duration));
        return;
    }
    const double D = std::max(0.1, finite(duration, 0.1));
    // The fade as a share of the window: 0.5 s of 5 s gives 0.1, and key times 0, 0.1, 0.9 and 1.
    // The cap of 0.45 keeps the times in order when the fade is long: 3 s of 4 s gives 0.45 and
    // 0.55. The floor of 0.001 keeps them distinct.
    const double k = std::min(0.45, std::max(0.001, fade / D));
    layer.animations.push_back(
        keyframes("clipVisibility", AnimatedProperty::opacity, finite(start), D, {0, k, 1 - k, 1}, {0, 1, 1, 0}, true));
}

// Starts at full opacity at time 0, so the first frame of the video already shows the layer, and
// fades at the end alone. With 3 s and a fade of 0.6 s it is opaque until 2.4 s; with no fade it
// drops within the last thousandth of its length.
void PresetOverlay::showFromFirstFrame(OverlayLayer& layer, double duration, double fadeOut) {
    layer.opacity = 0;
    const double D = std::max(0.1, finite(duration, 0.1));
    const double k = std::min(0.45, std::max(0.001, finite(fadeOut) / D));
    const double middle = fadeOut > 0 ? 1 - k : 0.999;
    layer.animations.push_back(
        keyframes("introVisibility", AnimatedProperty::opacity, 0, D, {0, middle, 1}, {1, 1, 0}, true));
}

// --- Creator scenes ---------------------------------------------------------------

LayerPtr PresetOverlay::exportLayer(const DesignScene& scene, const CreativePresetRenderer::Content& content,
                                    QSizeF size, int page, const CreativePresetDocument& document, double start,
                                    double duration) {
    // The store goes when this returns, but the layers share ownership of its pictures. As the
    // store was not told to read layouts in place, the pictures hold their own copies of the
    // artwork bytes, and `document` need not outlive the layers.
    ArtworkStore artwork;
    return exportLayer(scene, content, size, page, withoutArtwork(document), artwork.embeddedPictures(document, scene),
                       start, duration);
}

// Builds one page as a tree: a root, a base picture, and a layer for each visible text layer so
// that it can move on its own. `start` and `duration` are seconds of the video. Showing and hiding
// the page as a whole is left to the caller, which animates the root.
LayerPtr PresetOverlay::exportLayer(const DesignScene& scene, const CreativePresetRenderer::Content& content,
                                    QSizeF size, int page,
                                    const std::shared_ptr<const CreativePresetDocument>& document,
                                    const LayoutPictures& layoutPictures, double start, double duration) {
    const double W = size.width(), H = size.height();
    auto root = OverlayLayer::make(QRectF(0, 0, W, H), "page");
    auto base = OverlayLayer::make(QRectF(0, 0, W, H), "base");
    // The pictures are drawn after this returns, when the caller's scene and content may be gone,
    // so the closures share one copy of each.
    auto sceneCopy = std::make_shared<const DesignScene>(scene);
    auto contentCopy = std::make_shared<const CreativePresetRenderer::Content>(content);
    // A reference here, but the closures capture by value and so copy the shared pointer itself,
    // which keeps the layout alive for them.
    const std::shared_ptr<const CreativePresetDocument>& documentCopy = document;
    // Every size a picture is drawn at is asked for now, before any frame
    // decodes it.
    auto pictures =
        std::make_shared<const LayoutPictures>(CreativePresetRenderer::artwork(scene, size, layoutPictures));
    // The 100 stands where the typewriter frames below pass their time in seconds: late enough
    // that an ordinary entrance is over and the picture shows its final state.
    base->contents = std::make_shared<LazyPicture>([=] {
        return CreativePresetRenderer::image(*sceneCopy, *contentCopy, size, page, 100, std::nullopt, *documentCopy,
                                             std::nullopt, false, true, pictures.get());
    });
    // The page claims its pictures until its drawn picture is let go.
    for (const auto& entry : *pictures) entry.second->claim();
    // Each claim made above needs its letGo here. When two pages draw the same picture it has two
    // claims, and its pixels stay until the second page lets go.
    base->contents->whenForgotten([pictures] {
        for (const auto& entry : *pictures) entry.second->letGo();
    });
    root->add(base);

    duration = finite(duration);
    // Each hold of a scrolling list may take at most 45% of the page, so at least 10% is left to
    // scroll in. The minimum span of 0.1 s avoids dividing by 0 on an empty page.
    const double holdCap = 0.45 * duration;
    const double scrollSpan = std::max(duration, 0.1);
    const DesignScene adaptedScene = CreativePresetRenderer::adapted(scene, size);
    // Positions, sizes and shadow come from the scene adapted to this canvas, while animation and
    // scroll settings come from the stored one. They are paired by id rather than by index. The
    // reference returned points into `adaptedScene` or `scene`, both of which outlive the loop.
    auto adaptedLayer = [&](const DesignLayer& stored) -> const DesignLayer& {
        for (const DesignLayer& l : adaptedScene.layers)
            if (l.id == stored.id) return l;
        return stored;
    };

    for (const DesignLayer& stored : scene.layers) {
        if (stored.kind != LayerKind::text || stored.isHidden.value_or(false)) continue;
        const DesignLayer& placed = adaptedLayer(stored);
        if (!stored.resolvedIngredientScroll()) {
            // The text is drawn only inside its (turned) box and shadow: the
            // layer covers that part of the canvas alone.
            QTransform turn;
            // x and y are the centre of the box as fractions of the canvas. Moving there first and
            // then turning rotates the box about its own centre, and mapRect gives the upright
            // rectangle around the turned box.
            turn.translate(finite(placed.x) * W, finite(placed.y) * H);
            turn.rotate(finite(placed.rotation));
            const double w = finite(placed.width) * W, h = finite(placed.height) * H;
            // The shadow radius is scaled from a canvas 1080 wide, doubled, and given 4 pixels
            // more: a radius of 6 on a canvas 540 wide gives 6 * 540 / 1080 * 2 + 4 = 10 pixels on
            // each side.
            const double margin = std::max(0.0, finite(placed.shadowRadius.value_or(0))) * W / 1080.0 * 2 + 4;
            const QRect area = turn.mapRect(QRectF(-w / 2, -h / 2, w, h))
                                   .adjusted(-margin, -margin, margin, margin)
                                   .toAlignedRect()
                                   .intersected(QRect(0, 0, static_cast<int>(W), static_cast<int>(H)));
            auto layer = OverlayLayer::make(QRectF(area), "text");
            // Scale and motion act about the text's own centre, as in stills.
            layer->anchor = QPointF(finite(placed.x) * W - area.left(), finite(placed.y) * H - area.top());
            const Uuid id = stored.id;
            // The text is drawn on the full canvas and then cut out, so it lands on the same
            // pixels as in a full picture. The empty case needs its own answer because
            // QImage::copy takes a null rectangle to mean the whole image.
            auto crop = [area](const QImage& image) { return area.isEmpty() ? QImage() : image.copy(area); };
            layer->contents = std::make_shared<LazyPicture>([=] {
                return crop(CreativePresetRenderer::image(*sceneCopy, *contentCopy, size, page, 100, std::nullopt,
                                                          *documentCopy, id, true, true));
            });
            const TextAnimation& animation = stored.animation;
            if (stored.content != PresetContentSource::ingredients && animation.style != TextMotion::none) {
                // The entrance lasts its delay plus its duration, but no longer than the page; on
                // a short page it is cut off, not squeezed. It is sampled 24 times a second: a
                // delay of 0.2 s and 0.6 s of motion give 0.8 s and 21 samples 0.04 s apart. At
                // least two samples keep n - 1 above 0.
                const double C = std::min(std::max(finite(animation.delay) + finite(animation.duration, 0.6), 0.01),
                                          std::max(duration, 0.01));
                const int n = std::max(2, static_cast<int>(std::ceil(C * 24)) + 1);
                std::vector<double> keys(n), opacity(n), tx(n), ty(n), scale(n), reveal(n);
                for (int i = 0; i < n; ++i) {
                    keys[i] = static_cast<double>(i) / (n - 1);
                    const MotionFrame m = animation.frame(keys[i] * C, false);
                    opacity[i] = m.opacity;
                    tx[i] = m.x * W;
                    ty[i] = m.y * H;
                    scale[i] = m.scale;
                    // The right edge of the revealed part, measured from the left of the cut-out
                    // layer. On a canvas 1000 wide, a box centred at 0.5 and 0.6 wide starts at
                    // 200; half revealed, its edge is at 500, and with the area starting at 196
                    // the value is 304.
                    reveal[i] = (m.revealedFraction * placed.width + placed.x - placed.width / 2) * W - area.left();
                }
                // These four tracks share a name, a start and their key times, and differ in the
                // property they drive. All are sampled from the same motion frames, so opacity,
                // movement and scale stay in step.
                layer->animations.push_back(
                    keyframes("creativeEntrance", AnimatedProperty::opacity, start, C, keys, opacity, true));
                layer->animations.push_back(
                    keyframes("creativeEntrance", AnimatedProperty::translationX, start, C, keys, tx, true));
                layer->animations.push_back(
                    keyframes("creativeEntrance", AnimatedProperty::translationY, start, C, keys, ty, true));
                layer->animations.push_back(
                    keyframes("creativeEntrance", AnimatedProperty::scale, start, C, keys, scale, true));
                if (animation.style == TextMotion::wipe)
                    layer->animations.push_back(
                        keyframes("wipe", AnimatedProperty::maskWidth, start, C, keys, reveal, true));
                if (animation.style == TextMotion::typewriter) {
                    // Twelve pictures a second, from 2 to 60: an entrance of 0.8 s gets 10. From 5
                    // s on the cap applies and the pictures lie further apart, which bounds how
                    // many a long entrance needs.
                    const int m = std::min(60, std::max(2, static_cast<int>(C * 12) + 1));
                    std::vector<double> frameKeys(m), frameIndex(m);
                    for (int j = 0; j < m; ++j) {
                        const double at = static_cast<double>(j) / (m - 1) * C;
                        frameKeys[j] = static_cast<double>(j) / (m - 1);
                        frameIndex[j] = j;
                        // Pictures are added in the order of `j`, because the animated value is an
                        // index into this list. `at` is captured by value, so each closure keeps
                        // its own time.
                        layer->contentFrames.push_back(std::make_shared<LazyPicture>([=] {
                            return crop(CreativePresetRenderer::image(*sceneCopy, *contentCopy, size, page, at,
                                                                      std::nullopt, *documentCopy, id, true, true));
                        }));
                    }
                    LayerAnimation frames = keyframes("creativeEntrance", AnimatedProperty::contents, start, C,
                                                      frameKeys, frameIndex, true);
                    // The values are picture numbers, so they must step: a value of 2.5 between
                    // two pictures would name none.
                    frames.discrete = true;
                    layer->animations.push_back(std::move(frames));
                }
            }
            root->add(layer);
            continue;
        }
        // A scrolling ingredient list.
        auto box = CreativePresetRenderer::scrollBox(content.ingredients, placed, size);
        const QRectF rect((finite(placed.x) - finite(placed.width) / 2) * W,
                          (finite(placed.y) - finite(placed.height) / 2) * H, finite(placed.width) * W,
                          finite(placed.height) * H);
        // The container is a fixed window that masks what lies outside it, and the list inside is
        // as tall as its text. Turn and opacity are set on the container, so the list scrolls
        // along the turned box.
        auto container = OverlayLayer::make(rect, "ingredients");
        container->masksToBounds = true;
        container->opacity = std::clamp(finite(placed.opacity, 1), 0.0, 1.0);
        container->rotation = finite(placed.rotation);
        auto inner = OverlayLayer::make(QRectF(0, 0, rect.width(), box->layout.textHeight), "list");
        inner->anchor = QPointF(0, 0);
        inner->contents = std::make_shared<LazyPicture>(box->image);
        inner->gravity = ContentsGravity::resize;
        const IngredientScrollSettings& settings = box->layout.settings;
        // The part of the text that does not fit, or 0 when it all fits or scrolling is off; the
        // list then keeps the same animation but stays where it is.
        const double travel =
            settings.enabled ? std::max(0.0, box->layout.textHeight - box->layout.viewportHeight) : 0.0;
        const double hs = std::clamp(finite(settings.startHold), 0.0, holdCap);
        const double he = std::clamp(finite(settings.endHold), 0.0, holdCap);
        // Hold, scroll up, hold. On a 10 s page with holds of 2 s and 3 s, and text 900 high in a
        // window of 600, the key times are 0, 0.2, 0.7 and 1, and the list moves up 300 pixels in
        // the middle 5 s.
        inner->animations.push_back(keyframes("ingredientScroll", AnimatedProperty::translationY, start, scrollSpan,
                                              {0, hs / scrollSpan, 1 - he / scrollSpan, 1}, {0, 0, -travel, -travel},
                                              true));
        container->add(inner);
        root->add(container);
    }
    return root;
}

std::vector<LayerPtr> PresetOverlay::applyCreativeOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                          QSizeF renderSize) {
    ArtworkStore artwork;
    return applyCreativeOverlay(preset, plan, renderSize, artwork);
}

// Lays the opening scene over the intro, one scene over each caption window and the closing scene
// over the outro, by role. A role the layout has no scene for leaves its stretch of time without
// layers.
std::vector<LayerPtr> PresetOverlay::applyCreativeOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                          QSizeF renderSize, ArtworkStore& artwork) {
    std::vector<LayerPtr> layers;
    if (!preset.creativeLayout) return layers;
    const CreativePresetDocument& document = *preset.creativeLayout;
    // One copy of the layout for every page, without its artwork: the
    // layers draw the store's pictures.
    const std::shared_ptr<const CreativePresetDocument> shared = withoutArtwork(document);
    auto firstScene = [&](SceneRole role) -> const DesignScene* {
        for (const DesignScene& s : document.scenes)
            if (s.role == role) return &s;
        return nullptr;
    };
    // Shares `length` equally among the pages: 6 s from second 4 with three pages gives starts at
    // 4, 6 and 8. With no pages the loop does not run, and the division by `n` is not reached.
    auto addPages = [&](const DesignScene& scene, const CreativePresetRenderer::Content& content, double from,
                        double length, bool continuous) {
        const auto pages = CreativePresetRenderer::pages(scene, content, renderSize);
        const LayoutPictures pictures = artwork.embeddedPictures(document, scene);
        const double n = static_cast<double>(pages.size());
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const double d = length / n;
            const double s = from + k * d;
            LayerPtr page = exportLayer(scene, content, renderSize, static_cast<int>(k), shared, pictures, s, d);
            if (continuous) {
                page->opacity = 0;
                page->animations.push_back(continuousCaptionAnimation(s, d));
            } else {
                // With a fade of 0, show makes a hard cut too.
                show(*page, s, d, 0);
            }
            layers.push_back(page);
        }
    };
    // The same rounding captionOverlayGroups starts from, so the opening ends exactly where the
    // first window begins.
    const double i = on600(nonNegative(plan.introDurationSeconds));
    if (i > 0)
        if (const DesignScene* opening = firstScene(SceneRole::opening))
            addPages(*opening, CreativePresetRenderer::Content::make(plan, nullptr), 0, i, false);
    double t = i;
    for (const CaptionOverlayGroup& window : captionOverlayGroups(plan)) {
        const SceneRole role = CreativePresetRenderer::role(&window.clip);
        // Empty windows are passed over, because the visibility animation lasts at least 0.1 s and
        // would flash a caption that has no time of its own.
        if (window.duration > 0)
            if (const DesignScene* scene = firstScene(role))
                addPages(*scene, CreativePresetRenderer::Content::make(plan, &window.clip), t, window.duration, true);
        t += window.duration;
    }
    const double o = on600(nonNegative(plan.outroDurationSeconds));
    if (o > 0)
        if (const DesignScene* closing = firstScene(SceneRole::closing))
            addPages(*closing, CreativePresetRenderer::Content::make(plan, nullptr), t, o, false);
    return layers;
}

// --- Colours and text pictures -------------------------------------------------

QColor PresetOverlay::cgColor(const std::string& hex, double alpha) {
    // An unreadable colour becomes black. `alpha` multiplies the colour's own opacity: 0.5 on a
    // colour that is half transparent gives 0.25.
    const HexColor c = HexColor::readOrBlack(hex);
    return QColor::fromRgbF(static_cast<float>(c.redFraction()), static_cast<float>(c.greenFraction()),
                            static_cast<float>(c.blueFraction()),
                            static_cast<float>(std::clamp(finite(alpha, 1) * c.alphaFraction(), 0.0, 1.0)));
}

// `frame` is measured from the top, so callers with bottom-up rectangles pass them through
// `flipped`. A frame without area gives a layer that carries its text and size but has no picture.
// Otherwise the font is looked up when the picture is first drawn, not here.
LayerPtr PresetOverlay::textLayer(const QRectF& frame, const std::string& text, const std::string& fontName,
                                  double pixelSize, QColor colour, Qt::Alignment alignment) {
    auto layer = OverlayLayer::make(frame, "text");
    layer->gravity = ContentsGravity::aspect;
    layer->text = text;
    layer->textSize = pixelSize;
    if (!(frame.width() > 0) || !(frame.height() > 0)) return layer;
    const QString q = QString::fromStdString(text).left(CreativePresetRenderer::maximumTextLength);
    const QSizeF size = frame.size();
    layer->contents = std::make_shared<LazyPicture>([=] {
        // The canvas is rounded up to whole pixels, while the text is laid out in the exact size:
        // a frame 100.4 wide gets a canvas of 101 and lines broken at 100.4.
        QImage image =
            PresetFonts::canvas(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
        QPainter painter(&image);
        TextStyle style;
        style.font = PresetFonts::resolved(fontName, pixelSize);
        style.colour = colour;
        style.alignment = alignment;
        TextEngine::draw(painter, q, style, QRectF(QPointF(0, 0), size));
        return image;
    });
    return layer;
}

// --- Medallions and grid -----------------------------------------------------------

LayerPtr PresetOverlay::medallionLayer(const std::string& title, const QImage& artwork, const QRectF& frame,
                                       double parentHeight, const VisualPreset& preset) {
    return medallionLayer(title, std::make_shared<LazyPicture>(artwork), frame, parentHeight, preset);
}

// Asks for the artwork at the size of this frame while the layer is being built, so the request is
// known before the picture is decoded.
LayerPtr PresetOverlay::medallionLayer(const std::string& title, const std::shared_ptr<ArtworkPicture>& artwork,
                                       const QRectF& frame, double parentHeight, const VisualPreset& preset) {
    return medallionLayer(title, artworkContents(artwork, frame.size(), ContentsGravity::aspect), frame, parentHeight,
                          preset);
}

LayerPtr PresetOverlay::medallionLayer(const std::string& title, std::shared_ptr<LazyPicture> artwork,
                                       const QRectF& frame, double parentHeight, const VisualPreset& preset) {
    const double w = frame.width(), h = frame.height();
    // Rectangles here are measured from the bottom of their parent, and `flipped` turns them over.
    // The word at 0.55 h, 0.15 h high, thus ends up 0.3 h below the top, above the number, whose
    // box starts 0.44 h below it.
    auto container = OverlayLayer::make(flipped(frame, parentHeight), "medallion");
    auto art = OverlayLayer::make(QRectF(0, 0, w, h), "artwork");
    art->contents = std::move(artwork);
    art->gravity = ContentsGravity::aspect;
    container->add(art);
    const QColor accent = cgColor(preset.colors.accent, 1);
    const QString q = QString::fromStdString(title);
    // The test is case-sensitive and relies on the caller having upper-cased the title. "STEP 3"
    // is split into a small "STEP" and a large "3", the last word of the title.
    if (q.startsWith(QLatin1String("STEP "))) {
        container->add(textLayer(flipped(QRectF(0.16 * w, 0.55 * h, 0.68 * w, 0.15 * h), h), "STEP",
                                 preset.typography.bodyFont, 0.12 * w, accent, Qt::AlignHCenter));
        const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        container->add(textLayer(flipped(QRectF(0.16 * w, 0.26 * h, 0.68 * w, 0.3 * h), h),
                                 words.isEmpty() ? std::string() : words.back().toStdString(),
                                 preset.typography.titleFont, 0.28 * w, accent, Qt::AlignHCenter));
    } else {
        const int n = TextEngine::graphemeCount(q);
        // Longer titles get smaller letters so that they fit the same box. On a medallion 200
        // wide, up to 7 characters are drawn at 24 pixels, up to 10 at 18 and longer ones at 15.
        const double k = n <= 7 ? 0.12 : n <= 10 ? 0.09 : 0.075;
        container->add(textLayer(flipped(QRectF(0.14 * w, 0.35 * h, 0.72 * w, 0.3 * h), h), title,
                                 preset.typography.titleFont, k * w, accent, Qt::AlignHCenter));
    }
    return container;
}

LayerPtr PresetOverlay::medallionLayer(const std::string& title, const QRectF& frame, double parentHeight,
                                       const VisualPreset& preset) {
    const double w = frame.width(), h = frame.height();
    auto container = OverlayLayer::make(flipped(frame, parentHeight), "medallion");
    auto shape = OverlayLayer::make(QRectF(0, 0, w, h), "badge");
    const double e = std::max(4.0, 0.04 * w);
    shape->shape.addRoundedRect(QRectF(e, e, w - 2 * e, h - 2 * e), 0.2 * w, 0.2 * w);
    shape->shapeFill = cgColor(preset.colors.background, 0.62);
    shape->shapeStroke = cgColor(preset.colors.accent, 1);
    shape->lineWidth = std::max(2.0, 0.018 * w);
    container->add(shape);
    const int n = TextEngine::graphemeCount(QString::fromStdString(title));
    const double k = n <= 7 ? 0.16 : n <= 10 ? 0.125 : 0.1;
    container->add(textLayer(flipped(QRectF(0.1 * w, 0.22 * h, 0.8 * w, 0.56 * h), h), title,
                             preset.typography.titleFont, k * w, cgColor(preset.colors.accent, 1), Qt::AlignHCenter));
    return container;
}

LayerPtr PresetOverlay::ingredientGridLayer(const std::vector<std::string>& lines, const std::string& fontName,
                                            double fontSize, const std::string& colour, const QRectF& frame,
                                            double parentHeight) {
    auto container = OverlayLayer::make(flipped(frame, parentHeight), "grid");
    container->masksToBounds = true;
    if (lines.empty()) return container;
    const double w = frame.width(), h = frame.height();
    // The wider the frame, the more columns: 1200 by 300 has a ratio of 4 and gets three. A height
    // of 1 or less is not divided by.
    const double ratio = h <= 1 ? w : w / h;
    const int columns = ratio >= 6 ? 4 : ratio >= 3 ? 3 : 2;
    // Rounded up, and filled down each column before the next: 10 lines in three columns make 4
    // rows, holding 4, 4 and 2 lines. Five lines in four columns fill 2, 2 and 1 and leave the
    // last column empty, which is skipped below.
    const int rows = static_cast<int>((lines.size() + columns - 1) / columns);
    const double gap = std::max(10.0, 0.018 * w);
    const double cw = (w - (columns - 1) * gap) / columns;
    // The smallest of what the column's width, the row's height and the caller allow. For 10 lines
    // in 1200 by 300 a column is 385.6 wide, so the limits are 22.7 and 54, and a requested 30
    // becomes 22.7. It does not go below 11; lines that no longer fit are masked by the container.
    const double size = std::max(11.0, std::min({cw / 17, 0.72 * h / std::max(1, rows), finite(fontSize, 11)}));
    for (int k = 0; k < columns; ++k) {
        std::string text;
        for (int r = 0; r < rows; ++r) {
            const std::size_t index = static_cast<std::size_t>(k) * rows + r;
            if (index >= lines.size()) break;
            if (!text.empty()) text += '\n';
            text += "\u2022 " + lines[index];
        }
        if (text.empty()) continue;
        container->add(textLayer(flipped(QRectF(k * (cw + gap), 0, cw, h), h), text, fontName, size, cgColor(colour, 1),
                                 Qt::AlignLeft));
    }
    return container;
}

// --- The built-in look ----------------------------------------------------------------

std::vector<LayerPtr> PresetOverlay::applyPresetOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                        QSizeF renderSize,
                                                        const std::optional<fs::path>& projectPackage) {
    ArtworkStore artwork;
    return applyPresetOverlay(preset, plan, renderSize, projectPackage, artwork);
}

// Returns the layers from back to front: footer band, panel, accent rule, captions, logo, intro
// and outro. The order matters because later layers paint over earlier ones, and the splash slides
// have to cover everything else.
std::vector<LayerPtr> PresetOverlay::applyPresetOverlay(const VisualPreset& preset, const RenderPlan& plan,
                                                        QSizeF renderSize,
                                                        const std::optional<fs::path>& projectPackage,
                                                        ArtworkStore& artwork) {
    if (preset.creativeLayout) return applyCreativeOverlay(preset, plan, renderSize, artwork);
    PresetAssets::registerPresetFonts();
    std::vector<LayerPtr> layers;
    const double W = renderSize.width(), H = renderSize.height();
    const bool sig = preset.isSignaturePreset();
    const double F = PresetRenderLayout::footerHeight(preset, H);
    const double fade = finite(preset.transitionDuration);

    // Footer band.
    auto band = OverlayLayer::make(QRectF(0, H - F, W, F), "band");
    std::shared_ptr<ArtworkPicture> panel;
    if (!sig && preset.branding) panel = artwork.presetPicture(optionalString(preset.branding->lowerThirdPanelAsset));
    // A signature preset has a black band. Otherwise the panel's artwork stands in for the band's
    // colour, and when no panel picture is found the preset's background colour is used at 0.91.
    band->background = sig     ? QColor(Qt::black)
                       : panel ? QColor(Qt::transparent)
                               : cgColor(preset.colors.background, 0.91);
    layers.push_back(band);
    if (panel) {
        auto art = OverlayLayer::make(QRectF(0, H - F, W, F), "panel");
        art->contents = artworkContents(panel, QSizeF(W, F), ContentsGravity::aspectFill);
        art->gravity = ContentsGravity::aspectFill;
        art->masksToBounds = true;
        layers.push_back(art);
    }

    const std::vector<CaptionOverlayGroup> windows = captionOverlayGroups(plan);
    double T = 0;
    // The total time of the captions. The windows follow one another from `s0`, so `s0 + T` is
    // where the outro starts.
    for (const auto& w : windows) T += w.duration;
    const double s0 = on600(nonNegative(plan.introDurationSeconds));

    // The rule lies along the top edge of the footer for the length of the captions. With no
    // caption time it is left out, since show would still give it 0.1 s.
    if (sig && T > 0) {
        const double r = std::max(3.0, 0.0035 * H);
        auto rule = OverlayLayer::make(flipped(QRectF(0, F - r, W, r), H), "accentRule");
        rule->background = cgColor(preset.colors.accent, 1);
        show(*rule, s0, T, fade);
        layers.push_back(rule);
    }

    std::vector<std::string> ingredientLines;
    for (const Text& t : plan.ingredientLines) ingredientLines.push_back(t.str());
    std::shared_ptr<ArtworkPicture> medallionArt;
    if (sig && preset.branding)
        medallionArt = artwork.presetPicture(optionalString(preset.branding->stepMedallionAsset));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const CaptionOverlayGroup& window = windows[i];
        const double Q = window.start, R = window.duration;
        const RenderClip& c = window.clip;
        if (sig) {
            const std::string title = TextEngine::upper(QString::fromStdString(c.title.str())).toStdString();
            // A square of 0.66 F, with 0.17 F left free below and above it in the footer. It is
            // measured from the bottom, and medallionLayer turns it over itself.
            const QRectF M(0.067 * W, 0.17 * F, 0.66 * F, 0.66 * F);
            LayerPtr medallion =
                medallionArt ? medallionLayer(title, medallionArt, M, H, preset) : medallionLayer(title, M, H, preset);
            const double x = M.right() + 0.1 * F;
            // The text fills what is left between the medallion and the right margin. For W = 1080
            // and F = 400 the medallion ends at 336.36, so the block starts at 376.36 and is
            // 631.28 wide. ingredientGridLayer flips this rectangle itself, while textLayer needs
            // it flipped already.
            const QRectF block(x, 0.1 * F, W - x - 0.067 * W, 0.72 * F);
            const double P = 0.03 * std::min(W, H);
            LayerPtr text;
            if (c.purpose == ShotPurpose::ingredients && !ingredientLines.empty())
                text = ingredientGridLayer(ingredientLines, preset.typography.bodyFont, 0.82 * P,
                                           preset.colors.foreground, block, H);
            else
                text = textLayer(flipped(block, H), c.captionText.str(), preset.typography.bodyFont, P,
                                 cgColor(preset.colors.foreground, 1), Qt::AlignLeft);
            for (LayerPtr* layer : {&medallion, &text}) {
                (*layer)->opacity = 0;
                if (preset.transition == PresetTransition::dipToColour) {
                    LayerAnimation a = continuousCaptionAnimation(Q, R);
                    a.key = "methodVisibility";
                    (*layer)->animations.push_back(a);
                } else {
                    const double f = std::max(0.05, fade);
                    const double D = std::max(0.1, R);
                    // The length of the crossfade, at most half the window. Neighbours each reach
                    // half of it across their common edge: with 0.6 s and windows of 5 s from 2 s
                    // and 7 s, the first runs to 7.3 s and the second starts at 6.7 s, so one
                    // fades out while the other fades in. The first and last windows do not reach
                    // past their outer edges.
                    const double cc = std::min(0.5 * D, f);
                    const double a = i == 0 ? 0 : cc / 2;
                    const double b = i + 1 == windows.size() ? 0 : cc / 2;
                    const double s = Q - a;
                    const double total = D + a + b;
                    (*layer)->animations.push_back(keyframes(
                        "methodCrossfade", AnimatedProperty::opacity, std::max(0.0, s), total,
                        {0, std::min(cc / total, 0.45), std::max((total - cc) / total, 0.55), 1}, {0, 1, 1, 0}, true));
                }
                layers.push_back(*layer);
            }
            continue;
        }
        const QSizeF bandSize(W, F);
        // For the other presets the caption is a scene laid out on a canvas the size of the footer
        // band, not of the video. That is why the page's frame is moved down to the band after
        // exportLayer has made it.
        const DesignScene scene = BaseCaptionLayout::scene(preset, c.purpose == ShotPurpose::ingredients, bandSize);
        const auto content = BaseCaptionLayout::content(plan, &c);
        const CreativePresetDocument document;
        const auto pages = CreativePresetRenderer::pages(scene, content, bandSize);
        const double p = R / static_cast<double>(pages.size());
        for (std::size_t j = 0; j < pages.size(); ++j) {
            // Pages share the window equally: two pages in a window of 6 s from second 2 start at
            // 2 and 5.
            const double start = Q + j * p;
            LayerPtr page = exportLayer(scene, content, bandSize, static_cast<int>(j), document, start, p);
            page->frame = QRectF(0, H - F, W, F);
            page->opacity = 0;
            page->animations.push_back(continuousCaptionAnimation(start, p));
            layers.push_back(page);
        }
    }

    const PresetBranding branding = SplashSlides::slideBranding(preset);
    if (auto logo = artwork.presetPicture(optionalString(branding.logoAsset))) {
        // The width is limited by both sides of the video and the height follows the picture's
        // shape. At 1080 by 1920 the limits are 364.8 and 172.8, so the logo is 172.8 wide. Its
        // margins, 0.65 m at the right and 0.45 m at the top, come to 47 and 32.6 pixels.
        const double w = std::min(0.19 * H, 0.16 * W);
        const double h = logo->size().height() * w / std::max(1, logo->size().width());
        const double m = 0.067 * W;
        auto layer = OverlayLayer::make(flipped(QRectF(W - w - 0.65 * m, H - h - 0.45 * m, w, h), H), "logo");
        layer->contents = artworkContents(logo, QSizeF(w, h), ContentsGravity::aspect);
        layer->gravity = ContentsGravity::aspect;
        layer->opacity = 0.88;
        layer->shadowColour = QColor::fromRgbF(0, 0, 0, 0.7f * 0.65f);
        layer->shadowRadius = std::max(5.0, 0.006 * W);
        layers.push_back(layer);
    }

    auto optionalText = [](const std::optional<Text>& t) {
        return t ? std::optional<std::string>(t->str()) : std::nullopt;
    };
    if (plan.introDurationSeconds > 0 && std::isfinite(plan.introDurationSeconds)) {
        LayerPtr intro =
            SplashSlides::splashLayer(preset, branding, plan.introTitle.str(), optionalText(plan.introSubtitle),
                                      plan.introDesign, projectPackage, QRectF(0, 0, W, H), artwork);
        // The intro is opaque from time 0, where the outro below uses show and fades at both ends.
        showFromFirstFrame(*intro, s0, fade);
        layers.push_back(intro);
    }
    if (plan.outroDurationSeconds > 0 && std::isfinite(plan.outroDurationSeconds)) {
        LayerPtr outro =
            SplashSlides::splashLayer(preset, branding, plan.outroTitle.str(), optionalText(plan.outroSubtitle),
                                      plan.outroDesign, projectPackage, QRectF(0, 0, W, H), artwork);
        // on600 takes the raw length here because the condition above has already ruled out
        // negative and infinite values.
        show(*outro, T + s0, on600(plan.outroDurationSeconds), fade);
        layers.push_back(outro);
    }
    return layers;
}

// --- Hooks for the renderer -------------------------------------------------------------

std::optional<std::string> PresetOverlay::checkArtwork(const VisualPreset& preset) {
    ArtworkStore artwork;
    return checkArtwork(preset, artwork);
}

// Gives the message of the first problem, looking at the branding's files before the artwork the
// layout carries. An artwork asset added to the branding has to join the list below to be checked.
std::optional<std::string> PresetOverlay::checkArtwork(const VisualPreset& preset, ArtworkStore& artwork) {
    std::vector<std::string> paths;
    if (preset.branding) {
        const PresetBranding& b = *preset.branding;
        for (const auto* asset : {&b.logoAsset, &b.splashBackgroundAsset, &b.frameOverlayAsset,
                                  &b.ornamentalDividerAsset, &b.stepMedallionAsset, &b.lowerThirdPanelAsset})
            if (*asset) paths.push_back((*asset)->str());
    }
    // Asking through the store means a file is decoded for this test once, even when the check is
    // repeated for each target of a render.
    if (auto problem = PresetAssets::checkArtwork(paths, [&](const fs::path& file) { return artwork.decodes(file); }))
        return problem;
    if (preset.creativeLayout && preset.creativeLayout->embeddedAssets) {
        if (auto id = artwork.firstUndecodable(*preset.creativeLayout))
            return "The artwork " + *id +
                   " of the creator layout is not a PNG or JPEG image of at most 8192 pixels a side and 20 "
                   "megapixels.";
    }
    return std::nullopt;
}

PresetSceneHooks PresetOverlay::sceneHooks() {
    // A render's overlays go before the preset they are made from.
    auto artwork = std::make_shared<ArtworkStore>();
    // This has to come before the first embedded picture is made. The pictures then point into the
    // layout's own bytes, so the preset must stay alive for as long as anything drawn from this
    // store.
    artwork->readLayoutsInPlace();
    return sceneHooks(artwork);
}

// The overlays for all targets are built from this one store, and makeOverlay's closure keeps it
// alive, so a picture used at several output sizes is shared between them.
PresetSceneHooks PresetOverlay::sceneHooks(const std::shared_ptr<ArtworkStore>& artwork) {
    PresetSceneHooks hooks;
    hooks.supports = [](const CreativePresetDocument& layout, VideoAspect aspect) {
        return CreativePresetRenderer::supports(layout, aspect);
    };
    hooks.sceneVideoRect = [](const CreativePresetDocument& layout, const RenderClip& clip,
                              QSizeF size) -> std::optional<QRectF> {
        const SceneRole role = CreativePresetRenderer::role(&clip);
        for (const DesignScene& s : layout.scenes)
            if (s.role == role) return CreativePresetRenderer::videoRect(s, size);
        return std::nullopt;
    };
    // The first ingredients scene decides, and later ones are not looked at. One visible layer
    // with scrolling switched on is enough.
    hooks.scrollsIngredients = [](const CreativePresetDocument& layout, const RenderClip&) {
        for (const DesignScene& s : layout.scenes) {
            if (s.role != SceneRole::ingredients) continue;
            return std::any_of(s.layers.begin(), s.layers.end(), [](const DesignLayer& l) {
                return !l.isHidden.value_or(false) && l.resolvedIngredientScroll() &&
                       l.resolvedIngredientScroll()->enabled;
            });
        }
        return false;
    };
    // The renderer makes every target's overlay before it draws a frame, so
    // the store knows every size a picture is drawn at before it decodes it.
    hooks.makeOverlay = [artwork](const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                                  const fs::path& package) -> std::unique_ptr<FrameOverlay> {
        // Artwork problems become an export error here, before any layer for the target is made. A
        // missing file is not among them.
        if (auto problem = checkArtwork(preset, *artwork)) throw PublishingPackError::exportFailed(*problem);
        const QSize size(static_cast<int>(target.width), static_cast<int>(target.height));
        return std::make_unique<PresetLayerOverlay>(
            size, applyPresetOverlay(preset, plan, QSizeF(size),
                                     package.empty() ? std::nullopt : std::optional<fs::path>(package), *artwork));
    };
    return hooks;
}

// --- Painting into frames -----------------------------------------------------------------

PresetLayerOverlay::PresetLayerOverlay(QSize size, std::vector<LayerPtr> layers)
    : size_(size), layers_(std::move(layers)) {
    // The breakpoints of all layers are merged into one sorted list without repeats, and the gaps
    // between them are the spans for which still pictures are kept. Values that are not finite are
    // removed first, because a not-a-number would break the ordering that sort and upper_bound
    // need.
    for (const auto& l : layers_) l->breakpoints(breaks_);
    breaks_.erase(std::remove_if(breaks_.begin(), breaks_.end(), [](double t) { return !std::isfinite(t); }),
                  breaks_.end());
    std::sort(breaks_.begin(), breaks_.end());
    breaks_.erase(std::unique(breaks_.begin(), breaks_.end()), breaks_.end());
    // Between two of its own breakpoints a layer stays as it is unless it
    // changes there: it may show in such a span when it shows at the span's
    // start or changes within it.
    constexpr double never = -1e300, always = 1e300;
    shownUntil_.assign(layers_.size(), never);
    std::vector<double> own;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        own.clear();
        layers_[i]->breakpoints(own);
        own.erase(std::remove_if(own.begin(), own.end(), [](double t) { return !std::isfinite(t); }), own.end());
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        // Goes through the spans before, between and after the layer's own breakpoints. With 2 and
        // 5 they are probed at 1, 2 and 5; a layer that shows only between them ends with 5. `to`
        // grows on each turn, so the last span that shows wins. A layer that never shows keeps the
        // lowest value and is due to be forgotten at once.
        for (std::size_t k = 0; k <= own.size(); ++k) {
            const double from = k == 0 ? never : own[k - 1];
            const double to = k < own.size() ? own[k] : always;
            const double at = k == 0 ? (own.empty() ? 0.0 : own.front() - 1.0) : from;
            if (layers_[i]->visibleAt(at) || layers_[i]->changesWithin(from, to)) shownUntil_[i] = to;
        }
    }
    forgotten_.assign(layers_.size(), false);
    double next = always;
    // The earliest time at which any layer is due, so that forgetPast can usually return after a
    // single comparison.
    for (double until : shownUntil_) next = std::min(next, until + forgetAfterSeconds);
    nextForget_ = next;
}

// Lets go of the pictures of layers that stopped showing more than `forgetAfterSeconds` ago. The
// atomic time is read without the lock because this runs for every frame. Layers are marked under
// the lock, so no two threads take the same one, and their pictures are let go outside it so that
// other threads are not held up.
void PresetLayerOverlay::forgetPast(double seconds) const {
    if (!(seconds > nextForget_.load(std::memory_order_relaxed))) return;
    std::vector<std::size_t> past;
    {
        std::lock_guard lock(mutex_);
        double next = 1e300;
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            if (forgotten_[i]) continue;
            if (shownUntil_[i] + forgetAfterSeconds < seconds) {
                forgotten_[i] = true;
                past.push_back(i);
            } else {
                next = std::min(next, shownUntil_[i] + forgetAfterSeconds);
            }
        }
        nextForget_ = next;
    }
    for (std::size_t i : past) layers_[i]->forgetPictures();
}

// `count` and `seconds` matter only to the first caller for a span. split gives the same count
// throughout a span, and the layers below that count do not change in it, so any time within it
// gives the same picture.
std::shared_ptr<PresetLayerOverlay::Composite> PresetLayerOverlay::composite(int span, std::size_t count,
                                                                             double seconds) const {
    std::shared_ptr<Composite> entry;
    {
        std::lock_guard lock(mutex_);
        for (auto it = composites_.begin(); it != composites_.end(); ++it) {
            if (it->first == span) {
                entry = it->second;
                // Moved to the front, so the entry dropped from the back is the one unused for
                // longest. A thread still using a dropped entry keeps it alive through its own
                // pointer.
                composites_.splice(composites_.begin(), composites_, it);
                break;
            }
        }
        if (!entry) {
            entry = std::make_shared<Composite>();
            composites_.emplace_front(span, entry);
            while (composites_.size() > keptComposites) composites_.pop_back();
        }
    }
    // Drawn outside the mutex: threads that want the same span wait for one drawing, while those
    // that want another go on. If the drawing throws, call_once lets the next caller try again.
    std::call_once(entry->once, [&] {
        QImage canvas = raster::makeImage(size_.width(), size_.height());
        canvas.fill(Qt::transparent);
        PresetFonts::prepare(canvas);
        bool any = false;
        {
            QPainter painter(&canvas);
            for (std::size_t i = 0; i < count; ++i) {
                if (!layers_[i]->visibleAt(seconds)) continue;
                any = true;
                layers_[i]->paint(painter, seconds);
            }
        }
        // Leaves the entry with a null image, which callers take as nothing to draw; the empty
        // result is remembered like any other.
        if (!any) return;
        // Keep only the rows and columns that hold something.
        std::vector<QRect> areas = raster::coveredAreas(canvas);
        if (areas.empty()) return;
        QRect bounds;
        for (const QRect& a : areas) bounds |= a;
        entry->offset = bounds.topLeft();
        entry->image = canvas.copy(bounds);
        // The areas are made relative to the cropped picture, and `offset` takes them back to the
        // frame. With bounds that start at (100, 200), an area at (300, 900) moves to (200, 700).
        for (QRect& a : areas) a.translate(-bounds.topLeft());
        entry->areas = std::move(areas);
    });
    return entry;
}

// Finds the span a time lies in and the first layer that changes within it. A breakpoint belongs
// to the span it starts: with 2 and 5, time 1 gives span -1, time 2 gives 0 and time 5 gives 1.
// Layers above the first moving one count as moving even when they are still, because they have to
// be painted over it.
std::pair<int, std::size_t> PresetLayerOverlay::split(double seconds) const {
    const auto upper = std::upper_bound(breaks_.begin(), breaks_.end(), seconds);
    const int span = static_cast<int>(upper - breaks_.begin()) - 1;
    const double from = span >= 0 ? breaks_[static_cast<std::size_t>(span)] : -1e300;
    const double to = upper != breaks_.end() ? *upper : 1e300;
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i]->changesWithin(from, to)) return {span, i};
    return {span, layers_.size()};
}

// Gives the overlay as small pictures to lay over the frame, or false and no patches when they
// would cover more than `maxShare` of it. At a share of 0.25, a frame of 1080 by 1920 allows
// 518,400 pixels. Where still and moving parts overlap, the pixels count twice.
bool PresetLayerOverlay::patches(double seconds, VideoAspect, double maxShare, std::vector<OverlayPatch>& out) const {
    out.clear();
    if (layers_.empty()) return true;
    forgetPast(seconds);
    const auto [span, firstMoving] = split(seconds);
    const double allowed = maxShare * size_.width() * size_.height();
    double covered = 0;
    if (firstMoving > 0) {
        auto still = composite(span, firstMoving, seconds);
        if (!still->image.isNull()) {
            // The picture stays alive as long as the patches hold it.
            const std::shared_ptr<const QImage> image(still, &still->image);
            for (const QRect& area : still->areas) {
                covered += static_cast<double>(area.width()) * area.height();
                out.push_back({image, area, still->offset});
            }
        }
    }
    if (firstMoving < layers_.size()) {
        QRectF reach;
        for (std::size_t i = firstMoving; i < layers_.size(); ++i) {
            const QRectF r = layers_[i]->extentAt(seconds);
            if (!r.isEmpty()) reach = reach.isEmpty() ? r : reach.united(r);
        }
        // Antialiased edges reach into the pixels around.
        const QRect area =
            reach.isEmpty() ? QRect() : reach.toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), size_);
        if (!area.isEmpty()) {
            covered += static_cast<double>(area.width()) * area.height();
            // Tested before the moving layers are painted, so that no picture is drawn only to be
            // thrown away.
            if (covered > allowed) {
                out.clear();
                return false;
            }
            auto moving = std::make_shared<QImage>(raster::makeImage(area.width(), area.height()));
            PresetFonts::prepare(*moving);
            {
                QPainter painter(moving.get());
                // Layers paint in the coordinates of the whole frame; the shift brings the moving
                // area to the corner of its smaller picture.
                painter.translate(-area.left(), -area.top());
                for (std::size_t i = firstMoving; i < layers_.size(); ++i) layers_[i]->paint(painter, seconds);
            }
            out.push_back({std::move(moving), QRect(QPoint(0, 0), area.size()), area.topLeft()});
        }
    }
    // Needed for the still areas when nothing moves, as the test above is then not reached.
    if (covered > allowed) {
        out.clear();
        return false;
    }
    return true;
}

// Paints the still layers as one picture and the moving ones over it, the same order as in the
// layer list. The aspect is not used, since the layers were already made for this size.
void PresetLayerOverlay::paint(QImage& frame, double seconds, VideoAspect) const {
    if (layers_.empty()) return;
    forgetPast(seconds);
    const auto [span, firstMoving] = split(seconds);
    if (firstMoving > 0) {
        auto still = composite(span, firstMoving, seconds);
        if (!still->image.isNull()) raster::drawOver(frame, still->image, still->offset, 1.0, frame.rect());
    }
    if (firstMoving < layers_.size()) {
        QPainter painter(&frame);
        for (std::size_t i = firstMoving; i < layers_.size(); ++i) layers_[i]->paint(painter, seconds);
    }
}

QImage PresetLayerOverlay::picture(double seconds) const {
    QImage canvas = raster::makeImage(size_.width(), size_.height());
    canvas.fill(Qt::transparent);
    PresetFonts::prepare(canvas);
    // paint ignores the aspect, so the one passed here has no effect on the picture.
    paint(canvas, seconds, VideoAspect::vertical9x16);
    return canvas;
}

}  // namespace ovenquill
