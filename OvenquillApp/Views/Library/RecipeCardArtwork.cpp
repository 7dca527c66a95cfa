/*
 * Paints a recipe's picture, or the application icon when there is none, over a gradient. Setters
 * only store state, mark the picture unresolved or drop the composed image, and ask for a repaint;
 * the next paint calls resolve() if needed, which works out a cache key and either takes the
 * cached picture or requests it. The cache's loaded signal then brings the picture in through
 * cacheLoaded() and repaints. The desaturated look is composed into an image that later paints
 * reuse.
 */
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"

#include "OvenquillApp/Views/Library/CardArtworkCache.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

// A 400 × 200 picture in a 100 × 100 frame at zoom 1 is scaled by 0.5 to 200 × 100 and overflows
// by 100 in x. Focal point x 0.75 puts its centre at 50 - 0.25 × 100 = 25, so it spans -75 to 125.
// With focal points from 0 to 1 and a zoom of at least 1 the frame stays covered. An empty size
// gives the plain frame and avoids a division by zero.
QRectF focalImageRect(QSizeF imageSize, QSizeF frameSize, double focalPointX, double focalPointY, double zoom) {
    if (imageSize.isEmpty() || frameSize.isEmpty()) return QRectF(QPointF(0, 0), frameSize);
    double imageAspect = imageSize.width() / imageSize.height();
    double frameAspect = frameSize.width() / frameSize.height();
    // Relatively wider than the frame: fit the height, and the sides overflow.
    double scale =
        imageAspect > frameAspect ? frameSize.height() / imageSize.height() : frameSize.width() / imageSize.width();
    QSizeF scaled = imageSize * scale * zoom;
    // Clamped at zero so that an axis without overflow, as when zoom is below 1, stays centred
    // whatever the focal point.
    double overflowX = std::max(0.0, scaled.width() - frameSize.width());
    double overflowY = std::max(0.0, scaled.height() - frameSize.height());
    QPointF centre(frameSize.width() / 2 + (0.5 - focalPointX) * overflowX,
                   frameSize.height() / 2 + (0.5 - focalPointY) * overflowY);
    return QRectF(centre.x() - scaled.width() / 2, centre.y() - scaled.height() / 2, scaled.width(), scaled.height());
}

namespace {

// The application icon at 84 × 84 with its soft shadow, drawn once per
// device pixel ratio.
const QPixmap& iconWithShadow(double dpr) {
    // One pixmap for one ratio: a call with another ratio redraws it and changes what an earlier
    // returned reference shows. As a static QPixmap it belongs to the GUI thread.
    static QPixmap cached;
    static double cachedRatio = 0;
    if (cachedRatio == dpr && !cached.isNull()) return cached;
    const int side = 84;
    // The widest shadow tile grows by 6 px and sits 5 px lower, so the shadow reaches 11 px below
    // the icon and fits into this margin.
    const int margin = 16;
    QImage canvas(QSize(side + 2 * margin, side + 2 * margin) * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A blurred shadow: stacked rounded tiles fading out, 5 px down.
    for (int i = 10; i >= 1; --i) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(margin - i * 0.6, margin + 5 - i * 0.6, side + i * 1.2, side + i * 1.2),
                            18 + i * 0.6, 18 + i * 0.6);
        painter.fillPath(tile, QColor(0, 0, 0, static_cast<int>(0.24 * 255 / 10)));
    }
    painter.drawPixmap(QRectF(margin, margin, side, side), ChefHatPlayLeafMark::applicationIcon(side, dpr), QRectF());
    painter.end();
    cached = QPixmap::fromImage(canvas);
    cachedRatio = dpr;
    return cached;
}

// Mixes each colour with its luminance grey and then darkens it. With 0.55 and 0.12, pure red
// (255, 0, 0) has grey 54.2 and becomes (145, 21, 21). The steps only scale and blend channels, so
// they work on premultiplied values directly, and alpha is left as it is.
void desaturate(QImage& image, double saturation, double blackOpacity) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
            double r = qRed(p), g = qGreen(p), b = qBlue(p);
            double grey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            auto mix = [&](double c) {
                double v = (grey + saturation * (c - grey)) * (1 - blackOpacity);
                return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
            };
            line[x] = qRgba(mix(r), mix(g), mix(b), qAlpha(p));
        }
    }
}

}  // namespace

RecipeCardArtwork::RecipeCardArtwork(StudioModel& model, const RecipeLibraryEntry& entry, QWidget* parent)
    : QWidget(parent), model_(model), cache_(new CardArtworkCache(model.media(), this)) {
    setObjectName("library.card.artwork");
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(cache_, &CardArtworkCache::loaded, this, &RecipeCardArtwork::cacheLoaded);
    setEntry(entry);
}

// The old cache is disconnected but not deleted, and this widget takes no ownership of the new
// one, which must not be null. The picture on show stays until the next paint resolves against the
// new cache.
void RecipeCardArtwork::setCache(CardArtworkCache* cache) {
    if (cache == cache_) return;
    disconnect(cache_, nullptr, this, nullptr);
    cache_ = cache;
    connect(cache_, &CardArtworkCache::loaded, this, &RecipeCardArtwork::cacheLoaded);
    resolved_ = false;
    update();
}

void RecipeCardArtwork::setEntry(const RecipeLibraryEntry& entry) {
    std::optional<fs::path> file = model_.library().libraryImageURL(entry);
    std::optional<RecipeImageAsset> asset = entry.project.recipe.featuredImage;
    if (file == file_ && asset == asset_ && resolved_) {
        // The same file may have changed on disk: its key says so.
        resolved_ = false;
        update();
        return;
    }
    file_ = std::move(file);
    asset_ = std::move(asset);
    resolved_ = false;
    update();
}

void RecipeCardArtwork::setDesaturated(bool desaturated) {
    if (desaturated == desaturated_) return;
    desaturated_ = desaturated;
    composed_ = QImage();
    update();
}

void RecipeCardArtwork::setCornerRadius(double radius, bool bottomToo) {
    radius_ = radius;
    roundBottom_ = bottomToo;
    // Rounded corners leave pixels unpainted, so Qt may treat the widget as opaque only while the
    // radius is zero; otherwise the parent must show through there.
    setAttribute(Qt::WA_OpaquePaintEvent, radius <= 0);
    composed_ = QImage();
    update();
}

// Answers from the last resolved picture, so it is false before the first paint.
bool RecipeCardArtwork::showsPhoto() const { return !image_.isNull(); }

void RecipeCardArtwork::resizeEvent(QResizeEvent*) {
    resolved_ = false;
    composed_ = QImage();
}

// Works out the picture's key at the current size and asks the cache for it.
void RecipeCardArtwork::resolve() {
    resolved_ = true;
    QString previous = key_;
    if (!file_ || width() <= 0 || height() <= 0) {
        key_.clear();
        image_ = QImage();
        failure_.clear();
        composed_ = QImage();
        return;
    }
    double dpr = devicePixelRatioF();
    // Rounded up so that the requested size is not smaller than the area on screen: 301 px at
    // ratio 1.25 is 376.25, so 377 are asked for.
    QSize frame(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    double zoom = asset_ ? asset_->zoom : 1.0;
    key_ = CardArtworkCache::keyFor(*file_, frame, zoom);
    if (key_ != previous) composed_ = QImage();
    if (auto cached = cache_->lookup(key_)) {
        image_ = cached->image;
        failure_ = cached->failure;
    } else {
        // Until the new picture arrives, an earlier one of this card stays up.
        cache_->request(key_, *file_, frame, zoom);
    }
    setToolTip(failure_.isEmpty() ? QString() : "<p>" + failure_.toHtmlEscaped() + "</p>");
}

void RecipeCardArtwork::cacheLoaded(const QString& key) {
    // A result for a key this card no longer shows is ignored.
    if (key != key_) return;
    if (auto cached = cache_->lookup(key_)) {
        image_ = cached->image;
        failure_ = cached->failure;
        composed_ = QImage();
        setToolTip(failure_.isEmpty() ? QString() : "<p>" + failure_.toHtmlEscaped() + "</p>");
        update();
    }
}

void RecipeCardArtwork::paintEvent(QPaintEvent*) {
    if (!resolved_) resolve();
    QPainter painter(this);
    auto draw = [this](QPainter& p) {
        QRectF frame(rect());
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        if (radius_ > 0) {
            QPainterPath shape;
            // For top corners only, the shape is made taller by the radius, which pushes its lower
            // round corners below the frame; the intersection then cuts it off straight.
            shape.addRoundedRect(roundBottom_ ? frame : frame.adjusted(0, 0, 0, radius_), radius_, radius_);
            QPainterPath bounds;
            bounds.addRect(frame);
            p.setClipPath(shape.intersected(bounds));
        } else {
            p.setClipRect(frame);
        }
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, withOpacity(BrasswickBrand::green(), 0.95));
        gradient.setColorAt(1, BrasswickBrand::charcoal());
        p.fillRect(frame, BrasswickBrand::charcoal());
        p.fillRect(frame, gradient);
        if (!image_.isNull()) {
            double fx = asset_ ? asset_->focalPointX : 0.5;
            double fy = asset_ ? asset_->focalPointY : 0.5;
            double zoom = asset_ ? asset_->zoom : 1.0;
            p.drawImage(focalImageRect(image_.size(), frame.size(), fx, fy, zoom), image_);
        } else {
            const QPixmap& icon = iconWithShadow(devicePixelRatioF());
            QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
            p.drawPixmap(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2), icon);
        }
    };
    if (!desaturated_) {
        draw(painter);
        return;
    }
    double dpr = devicePixelRatioF();
    // The size check also catches a change of device pixel ratio, as after a move to another
    // screen.
    if (composed_.isNull() || composed_.size() != size() * dpr) {
        composed_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        composed_.setDevicePixelRatio(dpr);
        composed_.fill(Qt::transparent);
        QPainter offscreen(&composed_);
        draw(offscreen);
        offscreen.end();
        desaturate(composed_, 0.55, 0.12);
    }
    painter.drawImage(QPointF(0, 0), composed_);
}

}  // namespace ovenquill
