#pragma once

// A small time-evaluated layer model for what is drawn over the footage: a
// tree of layers, each with a frame, optional picture contents, a fill, a
// shape, an opacity and a transform, any of which animations change over the
// output timeline. The tree is built once per render and evaluated for every
// output frame.
//
// Coordinates are pixels with the origin at the top left of the parent layer;
// times are seconds on the output timeline.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// What an animation changes. Translations and the scale act about the
// layer's anchor; maskWidth is the width of the rectangle, from the layer's
// left edge, that the layer is clipped to; contents picks one of the layer's
// contentFrames (by index, discrete).
enum class AnimatedProperty { opacity, translationX, translationY, scale, maskWidth, contents };

// Keyframes over a span of the timeline: values at key times (fractions of
// the span, increasing from 0 to 1), linear or discrete between them. A basic
// animation is two keyframes at 0 and 1.
struct LayerAnimation {
    std::string key;
    AnimatedProperty property = AnimatedProperty::opacity;
    double begin = 0;     // seconds
    double duration = 0;  // seconds
    std::vector<double> keyTimes;
    std::vector<double> values;
    bool discrete = false;
    // true: the first value holds before the span and the last after it;
    // false: outside the span the animation does not apply.
    bool fillBoth = false;

    // The value at `seconds`, or nothing when the animation does not apply.
    std::optional<double> valueAt(double seconds) const;
    // Whether the value changes anywhere inside [from, to).
    bool changesWithin(double from, double to) const;
    // The times at which the value may start or stop changing.
    void breakpoints(std::vector<double>& out) const;
};

// A picture drawn on first use and kept in a bounded cache shared by the
// overlay; drawn again if the cache dropped it.
class LazyPicture {
public:
    explicit LazyPicture(std::function<QImage()> draw);
    // A picture that is already drawn.
    explicit LazyPicture(QImage image);
    // A picture held elsewhere (shared artwork), fetched on each use and
    // laid out as if it were `layoutSize` pixels large, whatever its own size.
    LazyPicture(std::function<std::shared_ptr<const QImage>()> source, QSizeF layoutSize);
    std::shared_ptr<const QImage> get() const;
    // Lets go of a drawn picture kept for later uses (the next get() draws
    // it again); a picture given or held elsewhere is kept.
    void forget() const;
    // Runs `done` the first time the picture is forgotten: what drawing it
    // took can be let go too.
    void whenForgotten(std::function<void()> done);
    // The size layers lay `picture` (what get() gave) out at.
    QSizeF layoutSize(const QImage& picture) const {
        return layoutSize_.isEmpty() ? QSizeF(picture.size()) : layoutSize_;
    }

private:
    std::function<QImage()> draw_;
    std::function<std::shared_ptr<const QImage>()> source_;
    QSizeF layoutSize_;
    mutable std::mutex mutex_;
    mutable std::weak_ptr<const QImage> drawn_;
    mutable std::function<void()> forgotten_;
    std::shared_ptr<const QImage> fixed_;
    uint64_t id_ = 0;
};

enum class ContentsGravity { resize, aspect, aspectFill };

struct OverlayLayer {
    std::string name;
    QRectF frame;    // in the parent's coordinates
    QPointF anchor;  // in the layer's own coordinates; scale and rotation act about it
    double opacity = 1;
    double rotation = 0;  // degrees, clockwise, about the anchor
    QColor background = Qt::transparent;
    std::shared_ptr<LazyPicture> contents;
    std::vector<std::shared_ptr<LazyPicture>> contentFrames;  // chosen by a contents animation
    ContentsGravity gravity = ContentsGravity::resize;
    QRectF contentsRect{0, 0, 1, 1};  // unit rectangle of the picture shown (top-left origin)
    // Shape in the layer's coordinates, filled and then stroked.
    QPainterPath shape;
    QColor shapeFill = Qt::transparent;
    QColor shapeStroke = Qt::transparent;
    double lineWidth = 0;
    // Shadow under the contents (blur radius in pixels; 0 for none).
    double shadowRadius = 0;
    QColor shadowColour = Qt::transparent;
    bool masksToBounds = false;
    std::optional<double> maskWidth;
    std::vector<LayerAnimation> animations;
    std::vector<std::shared_ptr<OverlayLayer>> sublayers;
    // For layers that show a drawn text: the text and its size in pixels.
    std::string text;
    double textSize = 0;

    // A layer with its anchor at its centre.
    static std::shared_ptr<OverlayLayer> make(const QRectF& frame, std::string name = {});
    void add(std::shared_ptr<OverlayLayer> layer) { sublayers.push_back(std::move(layer)); }

    // The property's value at `seconds` after the animations (the last one
    // that applies wins), or the layer's own.
    double valueAt(AnimatedProperty property, double seconds) const;
    // Whether this layer or any below it changes inside [from, to).
    bool changesWithin(double from, double to) const;
    // Whether anything of the layer shows at `seconds` (its opacity after
    // the animations is above 0).
    bool visibleAt(double seconds) const { return valueAt(AnimatedProperty::opacity, seconds) > 0.0005; }
    void breakpoints(std::vector<double>& out) const;
    // Lets go of the drawn pictures of this layer and those below it
    // (LazyPicture::forget).
    void forgetPictures() const;

    // A rectangle in the parent's coordinates that holds everything paint()
    // draws at `seconds` (short of antialiasing's last pixel); empty when
    // nothing shows. May be larger than what is drawn.
    QRectF extentAt(double seconds, double parentOpacity = 1) const;

    // Draws the layer and its sublayers as they are at `seconds`.
    void paint(QPainter& painter, double seconds, double parentOpacity = 1) const;

private:
    // The shadow under the part `source` of `picture` drawn into `target`;
    // `k` pixels of the picture per pixel it is laid out at.
    void drawShadow(QPainter& painter, const QImage& picture, const QRectF& source, const QRectF& target,
                    double k) const;
};

}  // namespace ovenquill
