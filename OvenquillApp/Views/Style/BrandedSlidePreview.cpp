/*
 * Shows a still of one intro or outro slide, fitted on black, and renders it in the background
 * when it is not cached. setSlide turns the values into a key, and a cached still for it goes
 * straight to showStill. Otherwise the values wait in wanted_, startWanted hands them to the
 * media-task service, and stillReady shows the result and starts whatever is waiting. The key is
 * what joins these steps: wantedKey_ is the slide asked for last, inFlightKey_ the one being
 * rendered, shownKey_ the one on screen.
 */
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"

#include "OvenquillApp/Platform/QtText.h"

#include "OvenquillCore/Json.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

QString designText(const std::optional<BrandedSlideDesign>& design) {
    if (!design) return "no design";
    return qstr(json::encode(*design, json::TextStyle{false, false}));
}

}  // namespace

QString SlidePreviewRules::previewIdentity(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                                           VideoAspect aspect) {
    QStringList parts{
        kind == BrandedSlideKind::intro ? "intro" : "outro",
        qstr(enumString(aspect)),
        qstr(preset.id.str()),
        qstr(preset.version.str()),
        qstr(plan.introTitle.str()),
        plan.introSubtitle ? qstr(plan.introSubtitle->str()) : QString(),
        qstr(plan.outroTitle.str()),
        plan.outroSubtitle ? qstr(plan.outroSubtitle->str()) : QString(),
        designText(plan.introDesign),
        designText(plan.outroDesign),
    };
    return parts.join('|');
}

// The path is normalised as text only, so "a/./b" and "a/b" share one key without the disk being
// read. Without a package the key ends in a bare "|".
QString SlidePreviewRules::cacheKey(const QString& identity, const std::optional<fs::path>& package) {
    return identity + "|" + (package ? QString::fromStdString(package->lexically_normal().string()) : QString());
}

// The smaller of the two scales makes both sides fit. A 1080x1920 still in 160x90 bounds gets
// min(0.148, 0.046875), so it becomes 50.625x90 at x = 80 - 25.3125 = 54.6875. An empty still or
// empty bounds gives an empty rectangle, which also avoids dividing by zero.
QRectF SlidePreviewRules::fittedRect(const QSizeF& still, const QRectF& bounds) {
    if (still.width() <= 0 || still.height() <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return {};
    double scale = std::min(bounds.width() / still.width(), bounds.height() / still.height());
    QSizeF size(still.width() * scale, still.height() * scale);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// --- Stills ------------------------------------------------------------------

std::optional<QImage> SlideStills::find(MediaTaskService& media, const QString& key) {
    // The prefix must match the one in request, or finished stills would never be found.
    return media.cached<QImage>("slide-still|" + key);
}

MediaTicket SlideStills::request(MediaTaskService& media, const QString& key, const RenderPlan& plan,
                                 const VisualPreset& preset, BrandedSlideKind kind, QSizeF size,
                                 const std::optional<fs::path>& package, std::function<void(const QImage&)> ready) {
    // The job holds its own copies of the slide's values, so it does not depend on the caller's
    // references. The last function gives the still's size in bytes.
    return media.request<QImage>(
        MediaRequest{"slide-still|" + key},
        [plan, preset, kind, size, package](std::stop_token) {
            try {
                return SplashSlides::slidePreviewImage(plan, preset, kind, size, package).value_or(QImage());
            } catch (const std::exception&) {
                return QImage();  // drawn as the black area
            }
        },
        std::move(ready), [](const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); });
}

// --- Preview -----------------------------------------------------------------

BrandedSlidePreview::BrandedSlidePreview(MediaTaskService& media, QWidget* parent) : QWidget(parent), media_(media) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BrandedSlidePreview::setSlide(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                                   VideoAspect aspect, const std::optional<fs::path>& projectPackageURL) {
    QString identity = SlidePreviewRules::previewIdentity(plan, preset, kind, aspect);
    QString key = SlidePreviewRules::cacheKey(identity, projectPackageURL);
    // Repeated calls with unchanged values stop here, whether the still is shown, waiting or being
    // rendered.
    if (key == wantedKey_) return;
    identity_ = identity;
    wantedKey_ = key;
    if (auto still = SlideStills::find(media_, key)) {
        // A request still waiting is for older values; left in place, it would be started later
        // under the new wantedKey_.
        wanted_.reset();
        showStill(key, *still);
        return;
    }
    wanted_ = Request{plan, preset, kind, aspect, projectPackageURL};
    // One render per preview at a time: values that arrive while one runs
    // wait, and only the newest of them is rendered next.
    if (inFlightKey_.isEmpty()) startWanted();
}

void BrandedSlidePreview::startWanted() {
    if (!wanted_) return;
    const QString key = wantedKey_;
    // Set before the request, because a cached still calls stillReady at once, and that call has
    // to find the key to clear it.
    inFlightKey_ = key;
    Request request = std::move(*wanted_);
    // A moved-from optional still holds a value, so without the reset stillReady would start
    // another render from emptied values.
    wanted_.reset();
    const PixelSize pixels = pixelSize(request.aspect);
    // The callback uses this, so the ticket is kept as a member: dropping it stops the callback.
    ticket_ = SlideStills::request(media_, key, request.plan, request.preset, request.kind,
                                   QSizeF(pixels.width, pixels.height), request.package,
                                   [this, key](const QImage& still) { stillReady(key, still); });
}

// A still for older values frees the slot but is not shown. If B and then C are asked for while A
// renders, C replaces B in wanted_; when A arrives it is passed over and C is next.
void BrandedSlidePreview::stillReady(const QString& key, const QImage& image) {
    if (key == inFlightKey_) inFlightKey_.clear();
    if (key == wantedKey_ && shownKey_ != key) showStill(key, image);
    if (inFlightKey_.isEmpty() && wanted_) {
        // The newest values may have been rendered for another preview meanwhile.
        if (auto still = SlideStills::find(media_, wantedKey_)) {
            wanted_.reset();
            showStill(wantedKey_, *still);
        } else {
            startWanted();
        }
    }
}

void BrandedSlidePreview::showStill(const QString& key, const QImage& image) {
    shownKey_ = key;
    // identity_ belongs to this still because every caller passes the key that equals wantedKey_.
    shownIdentity_ = identity_;
    still_ = image;
    // The new still can have the same scaled size as the old one, so paintEvent's size check alone
    // would keep drawing the old picture.
    scaled_ = QPixmap();
    update();
    emit stillShown();
}

void BrandedSlidePreview::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void BrandedSlidePreview::resizeEvent(QResizeEvent* event) {
    scaled_ = QPixmap();
    QWidget::resizeEvent(event);
}

void BrandedSlidePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (cornerRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.fillPath(shape, Qt::black);
        // Clips the still as well, so that its corners follow the rounded black area.
        painter.setClipPath(shape);
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    if (still_.isNull()) return;
    QRectF target = SlidePreviewRules::fittedRect(QSizeF(still_.size()), QRectF(rect()));
    if (target.isEmpty()) return;
    // Scaling to device pixels keeps the still sharp on dense screens: a 50.625x90 target at ratio
    // 2 needs 101x180 pixels. A change of ratio changes this size and so causes a new scaling.
    double ratio = devicePixelRatioF();
    QSize pixels(std::max(1, static_cast<int>(std::lround(target.width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(target.height() * ratio))));
    if (scaled_.isNull() || scaled_.size() != pixels) {
        // Scaled once per still and size, not on every paint.
        scaled_ = QPixmap::fromImage(still_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(target.topLeft(), scaled_);
}

}  // namespace ovenquill
