/*
 * Evaluates a tree of timed layers at one moment and draws it with QPainter.
 * OverlayLayer::valueAt() settles each animated property from the layer's own value and its
 * animations; extentAt() and paint() both read through it and walk the tree in the same order, so
 * a change to the transform, clipping or picture choice in one has to be made in the other.
 * Pictures come from LazyPicture::get(), which draws on demand and shares a process-wide cache
 * bounded by bytes. A picture's own mutex is taken before the cache's, and the cache does not call
 * back into pictures, so the two locks cannot deadlock.
 */
#include "OvenquillExport/OverlayLayer.h"

#include "OvenquillExport/Raster.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <utility>

namespace ovenquill {

namespace {

// Pictures kept drawn across the process, most recently used first.
class PictureCache {
public:
    std::shared_ptr<const QImage> find(uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(id);
        if (it == index_.end()) return nullptr;
        // Splicing relinks the node without invalidating its iterator, so the index needs no
        // update.
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->image;
    }
    void erase(uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(id);
        if (it == index_.end()) return;
        // The cost is read through the iterator, so it has to come off the total before the entry
        // goes. Callers that still hold the image keep it alive.
        total_ -= it->second->cost;
        entries_.erase(it->second);
        index_.erase(it);
    }
    void insert(uint64_t id, std::shared_ptr<const QImage> image) {
        std::lock_guard lock(mutex_);
        // An id already present keeps its first image, so the total never counts it twice.
        if (index_.count(id)) return;
        // Read before the next line moves the pointer away.
        const std::size_t cost = static_cast<std::size_t>(image->sizeInBytes());
        entries_.push_front({id, std::move(image), cost});
        index_[id] = entries_.begin();
        total_ += cost;
        // Drops entries from the back until the rest fit, but leaves the newest even when it
        // exceeds the limit alone. With 200 MiB held, adding 100 MiB makes 300, over 256, so the
        // older picture goes and 100 MiB remain.
        while (entries_.size() > 1 && total_ > limit) {
            total_ -= entries_.back().cost;
            index_.erase(entries_.back().id);
            entries_.pop_back();
        }
    }

private:
    static constexpr std::size_t limit = 256ull * 1024 * 1024;
    struct Entry {
        uint64_t id;
        std::shared_ptr<const QImage> image;
        std::size_t cost;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
    // List iterators survive insertions, moves and removals of other entries, which is what lets
    // the map store them.
    std::map<uint64_t, std::list<Entry>::iterator> index_;
    std::size_t total_ = 0;
};

PictureCache& pictureCache() {
    static PictureCache cache;
    return cache;
}

// Atomic because pictures may be made on several threads, and two with one id would share a cache
// entry.
std::atomic<uint64_t> nextPictureID{1};

}  // namespace

LazyPicture::LazyPicture(std::function<QImage()> draw) : draw_(std::move(draw)), id_(nextPictureID++) {}

LazyPicture::LazyPicture(QImage image)
    : fixed_(std::make_shared<const QImage>(std::move(image))), id_(nextPictureID++) {}

LazyPicture::LazyPicture(std::function<std::shared_ptr<const QImage>()> source, QSizeF layoutSize)
    : source_(std::move(source)), layoutSize_(layoutSize), id_(nextPictureID++) {}

// Tries the cheapest source first: a fixed picture, one held elsewhere, one still alive, the
// cache, then drawing. The mutex stays locked while drawing, so threads asking for the same
// picture wait for one result instead of drawing it twice. The draw function must therefore not
// call get() or forget() on this same picture, as the mutex is not recursive.
std::shared_ptr<const QImage> LazyPicture::get() const {
    if (fixed_) return fixed_;
    if (source_) return source_();
    std::lock_guard lock(mutex_);
    // The weak pointer finds a picture that the cache has dropped but some caller still holds,
    // which saves a second copy.
    if (auto held = drawn_.lock()) return held;
    const uint64_t id = id_;
    if (auto cached = pictureCache().find(id)) {
        drawn_ = cached;
        return cached;
    }
    QImage image = draw_ ? draw_() : QImage();
    // A null image also takes this branch and comes out null.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto shared = std::make_shared<const QImage>(std::move(image));
    drawn_ = shared;
    // A null result is not cached, so drawing is tried again once its last holder lets go.
    if (!shared->isNull()) pictureCache().insert(id, shared);
    return shared;
}

void LazyPicture::forget() const {
    if (fixed_ || source_) return;
    std::function<void()> done;
    {
        std::lock_guard lock(mutex_);
        drawn_.reset();
        pictureCache().erase(id_);
        // Taken out under the lock, so a callback runs at most once, and run after the lock is
        // released, so it may use this picture without deadlock.
        done = std::exchange(forgotten_, nullptr);
    }
    if (done) done();
}

void LazyPicture::whenForgotten(std::function<void()> done) {
    std::lock_guard lock(mutex_);
    forgotten_ = std::move(done);
}

std::optional<double> LayerAnimation::valueAt(double seconds) const {
    if (values.empty()) return std::nullopt;
    // Keeps a zero duration from dividing by zero.
    const double d = std::max(duration, 1e-9);
    const double local = (seconds - begin) / d;
    if (local < 0) return fillBoth ? std::optional<double>(values.front()) : std::nullopt;
    // The span is half open: at its exact end the animation has already stopped applying unless
    // fillBoth is set.
    if (local >= 1) return fillBoth ? std::optional<double>(values.back()) : std::nullopt;
    // Surplus key times or values are ignored. With no key times, the first value holds throughout
    // the span.
    const std::size_t n = std::min(values.size(), keyTimes.size());
    if (n == 0) return values.front();
    if (local <= keyTimes[0]) return values[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (local < keyTimes[i + 1]) {
            if (discrete) return values[i];
            const double span = keyTimes[i + 1] - keyTimes[i];
            // With key times 0, 0.5, 1 and values 0, 10, 30, a local time of 0.75 falls in the
            // second segment: f is 0.5 and the result 20, or 10 when discrete.
            const double f = span > 0 ? (local - keyTimes[i]) / span : 1.0;
            return values[i] + (values[i + 1] - values[i]) * f;
        }
    }
    // Reached when the last key time is below 1 and has passed.
    return values[n - 1];
}

bool LayerAnimation::changesWithin(double from, double to) const {
    const double end = begin + duration;
    if (!(to > begin) || !(from < end)) return false;
    const std::size_t n = std::min(values.size(), keyTimes.size());
    const double d = std::max(duration, 1e-9);
    // The window is cut to the span and turned into fractions of it. For begin 2 and duration 4,
    // the window from 3 to 4 becomes 0.25 to 0.5.
    const double lf = (std::max(from, begin) - begin) / d;
    const double lt = (std::min(to, end) - begin) / d;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double a = keyTimes[i], b = keyTimes[i + 1];
        if (values[i] == values[i + 1]) continue;
        if (discrete) {
            // A discrete step exactly at the window's start does not count, since the new value
            // already holds throughout the window; a step at its end belongs to the next window.
            if (b > lf && b < lt) return true;
        } else if (b > lf && a < lt) {
            return true;
        }
    }
    return false;
}

void LayerAnimation::breakpoints(std::vector<double>& out) const {
    out.push_back(begin);
    out.push_back(begin + duration);
    // Times are appended unsorted and with repeats: key times 0 and 1 give the begin and end
    // again.
    for (double k : keyTimes) out.push_back(begin + k * duration);
}

std::shared_ptr<OverlayLayer> OverlayLayer::make(const QRectF& frame, std::string name) {
    auto layer = std::make_shared<OverlayLayer>();
    layer->frame = frame;
    layer->anchor = QPointF(frame.width() / 2, frame.height() / 2);
    layer->name = std::move(name);
    return layer;
}

double OverlayLayer::valueAt(AnimatedProperty property, double seconds) const {
    double value = 0;
    switch (property) {
        case AnimatedProperty::opacity:
            value = opacity;
            break;
        case AnimatedProperty::scale:
            value = 1;
            break;
        case AnimatedProperty::maskWidth:
            // NaN stands for no mask; extentAt() and paint() test for it with isfinite().
            value = maskWidth.value_or(std::nan(""));
            break;
        case AnimatedProperty::contents:
            // A negative index means no frame is chosen, so the layer falls back to its contents.
            value = -1;
            break;
        default:
            value = 0;
            break;
    }
    for (const LayerAnimation& a : animations) {
        if (a.property != property) continue;
        // An animation that does not apply returns nothing and leaves the value found so far, so
        // the last applicable one wins.
        if (auto v = a.valueAt(seconds)) value = *v;
    }
    return value;
}

// Opacity is not consulted, so a change inside a hidden layer counts too.
bool OverlayLayer::changesWithin(double from, double to) const {
    for (const LayerAnimation& a : animations)
        if (a.changesWithin(from, to)) return true;
    for (const auto& s : sublayers)
        if (s->changesWithin(from, to)) return true;
    return false;
}

void OverlayLayer::breakpoints(std::vector<double>& out) const {
    for (const LayerAnimation& a : animations) a.breakpoints(out);
    for (const auto& s : sublayers) s->breakpoints(out);
}

void OverlayLayer::forgetPictures() const {
    if (contents) contents->forget();
    // Frames may be null, but sublayers are dereferenced unchecked and must not be.
    for (const auto& frame : contentFrames)
        if (frame) frame->forget();
    for (const auto& s : sublayers) s->forgetPictures();
}

namespace {

QRectF gravityRect(ContentsGravity gravity, QSizeF picture, const QRectF& bounds) {
    if (gravity == ContentsGravity::resize || picture.isEmpty()) return bounds;
    const double sx = bounds.width() / picture.width();
    const double sy = bounds.height() / picture.height();
    // The smaller scale fits the picture inside the bounds, the larger covers them. A 100 × 50
    // picture in 200 × 200 has scales 2 and 4: aspect gives 200 × 100, aspectFill 400 × 200, which
    // overflows unless the layer masks to its bounds.
    const double s = gravity == ContentsGravity::aspect ? std::min(sx, sy) : std::max(sx, sy);
    const QSizeF size(picture.width() * s, picture.height() * s);
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Adds `r` to `into`; empty rectangles add nothing.
void unite(QRectF& into, const QRectF& r) {
    // Normalized first, since a rectangle with a negative width would otherwise count as empty.
    const QRectF n = r.normalized();
    if (n.isEmpty()) return;
    into = into.isEmpty() ? n : into.united(n);
}

}  // namespace

QRectF OverlayLayer::extentAt(double t, double parentOpacity) const {
    // Follows paint() step by step.
    const double o = std::clamp(valueAt(AnimatedProperty::opacity, t), 0.0, 1.0) * parentOpacity;
    if (o <= 0.0005) return {};
    QTransform m;
    m.translate(frame.left(), frame.top());
    const double tx = valueAt(AnimatedProperty::translationX, t);
    const double ty = valueAt(AnimatedProperty::translationY, t);
    const double s = valueAt(AnimatedProperty::scale, t);
    if (tx != 0 || ty != 0 || s != 1 || rotation != 0) {
        // Later calls act on points first, so this scales and rotates about the anchor, then
        // shifts. With the anchor at 50 and scale 2, a layer from 0 to 100 covers -50 to 150.
        m.translate(anchor.x() + tx, anchor.y() + ty);
        if (rotation != 0) m.rotate(rotation);
        if (s != 1) m.scale(s, s);
        m.translate(-anchor.x(), -anchor.y());
    }
    const QRectF bounds(0, 0, frame.width(), frame.height());
    QRectF own;
    if (background.alpha() > 0) unite(own, bounds);

    const double frameIndex = valueAt(AnimatedProperty::contents, t);
    const LazyPicture* chosen = nullptr;
    if (frameIndex >= 0 && !contentFrames.empty()) {
        // The index is clamped, then truncated: with 4 frames, 1.7 picks frame 1 and 9 picks frame
        // 3.
        chosen = contentFrames[static_cast<std::size_t>(std::clamp(frameIndex, 0.0, double(contentFrames.size() - 1)))]
                     .get();
    } else if (contents) {
        chosen = contents.get();
    }
    if (chosen) {
        // Only the gravities that keep the picture's proportions need its size.
        QRectF target = bounds;
        double kx = 1, ky = 1;
        const bool shadow = shadowRadius > 0 && shadowColour.alpha() > 0;
        // Fetching may mean drawing the picture, so it is skipped when the target is simply the
        // bounds.
        if (gravity != ContentsGravity::resize || shadow) {
            const auto picture = chosen->get();
            if (!picture || picture->isNull()) {
                target = QRectF();
            } else {
                const QSizeF laid = chosen->layoutSize(*picture);
                const QRectF source(contentsRect.x() * laid.width(), contentsRect.y() * laid.height(),
                                    contentsRect.width() * laid.width(), contentsRect.height() * laid.height());
                target = gravityRect(gravity, source.size(), bounds);
                kx = target.width() / std::max(1.0, source.width());
                ky = target.height() / std::max(1.0, source.height());
            }
        }
        unite(own, target);
        if (shadow && !target.isEmpty()) {
            // The margin is in laid-out pixels, hence the scaling by kx and ky. drawShadow()
            // reaches the same distance, up to rounding, from the picture's own pixels through
            // `k`.
            const double pad = std::ceil(shadowRadius * 2);
            unite(own, target.adjusted(-pad * kx, -pad * ky, pad * kx, pad * ky));
        }
    }
    if (!shape.isEmpty()) {
        // Wide enough for the stroke's joins at the default miter limit.
        const double w = lineWidth > 0 ? lineWidth * 2 + 1 : 1;
        // Curves stay inside the hull of their control points, so this rectangle holds the path
        // without computing its exact bounds.
        unite(own, shape.controlPointRect().adjusted(-w, -w, w, w));
    }
    for (const auto& sub : sublayers) unite(own, sub->extentAt(t, o));
    // Clipping comes after the sublayers are added because it cuts them too.
    if (masksToBounds) own &= bounds;
    const double mask = valueAt(AnimatedProperty::maskWidth, t);
    if (std::isfinite(mask)) own &= QRectF(0, 0, std::max(0.0, mask), bounds.height());
    if (own.isEmpty()) return {};
    // Under rotation this is the upright box around the turned rectangle, so it can be larger than
    // what is drawn.
    return m.mapRect(own);
}

void OverlayLayer::drawShadow(QPainter& p, const QImage& picture, const QRectF& source, const QRectF& target,
                              double k) const {
    const double kx = target.width() / std::max(1.0, source.width());
    const double ky = target.height() / std::max(1.0, source.height());
    if (kx >= 1 && ky >= 1) {
        // The silhouette blurred at the picture's size, then drawn enlarged.
        const int pad = static_cast<int>(std::ceil(shadowRadius * 2 * k));
        QImage padded = raster::makeImage(picture.width() + 2 * pad, picture.height() + 2 * pad);
        {
            // The painter's scope ends before the blur, so that painting on the image is finished
            // by then.
            QPainter q(&padded);
            q.drawImage(QPointF(pad, pad), picture);
            // SourceIn keeps the picture's alpha and replaces its colour, leaving a silhouette in
            // the shadow colour.
            q.setCompositionMode(QPainter::CompositionMode_SourceIn);
            q.fillRect(padded.rect(), shadowColour);
        }
        raster::gaussianBlur(padded, shadowRadius / 2 * k);
        p.drawImage(
            QRectF(target.left() - pad * kx, target.top() - pad * ky, padded.width() * kx, padded.height() * ky),
            padded);
        return;
    }
    // Drawn smaller: the silhouette made at the size it is drawn, blurred
    // by as much as the enlarged one's blur would come to there.
    const double blur = shadowRadius / 2 * k * kx;
    const double pad = std::ceil(shadowRadius * 2 * k) * kx;
    // Rounded down to whole pixels, with the fraction carried into `placed`. For a target starting
    // at 10.4 and a pad of 6, the origin is 4 and the picture starts at 6.4.
    const QPointF origin(std::floor(target.left() - pad), std::floor(target.top() - pad));
    // Places the whole picture so that its `source` part lands on the target, hence the subtracted
    // source offset.
    const QRectF placed(target.left() - origin.x() - source.left() * kx, target.top() - origin.y() - source.top() * ky,
                        picture.width() * kx, picture.height() * ky);
    QImage padded = raster::makeImage(static_cast<int>(std::ceil(target.right() + pad - origin.x())),
                                      static_cast<int>(std::ceil(target.bottom() + pad - origin.y())));
    {
        QPainter q(&padded);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        q.drawImage(placed, picture);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.fillRect(padded.rect(), shadowColour);
    }
    raster::gaussianBlur(padded, blur);
    p.drawImage(origin, padded);
}

void OverlayLayer::paint(QPainter& p, double t, double parentOpacity) const {
    const double o = std::clamp(valueAt(AnimatedProperty::opacity, t), 0.0, 1.0) * parentOpacity;
    if (o <= 0.0005) return;
    p.save();
    p.translate(frame.topLeft());
    const double tx = valueAt(AnimatedProperty::translationX, t);
    const double ty = valueAt(AnimatedProperty::translationY, t);
    const double s = valueAt(AnimatedProperty::scale, t);
    if (tx != 0 || ty != 0 || s != 1 || rotation != 0) {
        p.translate(anchor + QPointF(tx, ty));
        if (rotation != 0) p.rotate(rotation);
        if (s != 1) p.scale(s, s);
        p.translate(-anchor);
    }
    const QRectF bounds(0, 0, frame.width(), frame.height());
    // Set after the transform, so the clip is in the layer's coordinates; intersecting keeps the
    // clips of the layers above.
    if (masksToBounds) p.setClipRect(bounds, Qt::IntersectClip);
    const double mask = valueAt(AnimatedProperty::maskWidth, t);
    if (std::isfinite(mask)) p.setClipRect(QRectF(0, 0, std::max(0.0, mask), bounds.height()), Qt::IntersectClip);
    // setOpacity() replaces the painter's value, so the product with the parents is carried in
    // `o`: a layer at 0.5 inside one at 0.5 draws at 0.25. It applies to each drawing call, so
    // overlapping parts show through one another.
    p.setOpacity(o);
    if (background.alpha() > 0) p.fillRect(bounds, background);

    // Holding the pointer keeps the image alive while it is drawn, even if another thread makes
    // the cache drop it.
    std::shared_ptr<const QImage> picture;
    const LazyPicture* chosen = nullptr;
    const double frameIndex = valueAt(AnimatedProperty::contents, t);
    if (frameIndex >= 0 && !contentFrames.empty()) {
        const auto i = static_cast<std::size_t>(std::clamp(frameIndex, 0.0, double(contentFrames.size() - 1)));
        chosen = contentFrames[i].get();
    } else if (contents) {
        chosen = contents.get();
    }
    if (chosen) picture = chosen->get();
    if (picture && !picture->isNull()) {
        // The picture may hold fewer pixels than it is laid out at (artwork
        // decoded at the size it is drawn): `k` of its pixels per laid-out one.
        const QSizeF laid = chosen->layoutSize(*picture);
        const double k = laid.width() > 0 ? picture->width() / laid.width() : 1.0;
        // The source is in the picture's own pixels but the target comes from the laid-out size,
        // so artwork decoded at 540 pixels for a layout of 1080 (`k` 0.5) lands in the same place
        // as at full size.
        const QRectF source(contentsRect.x() * picture->width(), contentsRect.y() * picture->height(),
                            contentsRect.width() * picture->width(), contentsRect.height() * picture->height());
        const QRectF target = gravityRect(
            gravity, QSizeF(contentsRect.width() * laid.width(), contentsRect.height() * laid.height()), bounds);
        if (shadowRadius > 0 && shadowColour.alpha() > 0) drawShadow(p, *picture, source, target, k);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *picture, source);
    }
    if (!shape.isEmpty()) {
        p.setRenderHint(QPainter::Antialiasing);
        // Drawing a path fills a cache inside its shared data on first use,
        // unguarded. Layers are drawn by several threads at once, so each
        // draws a path of its own rather than the shared one.
        QPainterPath own;
        own.addPath(shape);
        // addPath() does not bring the fill rule along, and a new path starts as odd-even.
        own.setFillRule(shape.fillRule());
        if (shapeFill.alpha() > 0) p.fillPath(own, shapeFill);
        if (shapeStroke.alpha() > 0 && lineWidth > 0) {
            QPen pen(shapeStroke, lineWidth);
            p.strokePath(own, pen);
        }
    }
    // Drawn last, over this layer's own content and inside its transform and clip, with later
    // sublayers on top.
    for (const auto& sub : sublayers) sub->paint(p, t, o);
    p.restore();
}

}  // namespace ovenquill
