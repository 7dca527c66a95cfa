#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"

#include "OvenquillCore/Json.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString designText(const std::optional<BrandedSlideDesign>& design) {
    if (!design) return "no design";
    return qtext(json::encode(*design, json::TextStyle{false, false}));
}

}  // namespace

QString SlidePreviewRules::previewIdentity(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                                           VideoAspect aspect) {
    QStringList parts{
        kind == BrandedSlideKind::intro ? "intro" : "outro",
        qtext(enumString(aspect)),
        qtext(preset.id.str()),
        qtext(preset.version.str()),
        qtext(plan.introTitle.str()),
        plan.introSubtitle ? qtext(plan.introSubtitle->str()) : QString(),
        qtext(plan.outroTitle.str()),
        plan.outroSubtitle ? qtext(plan.outroSubtitle->str()) : QString(),
        designText(plan.introDesign),
        designText(plan.outroDesign),
    };
    return parts.join('|');
}

QString SlidePreviewRules::cacheKey(const QString& identity, const std::optional<fs::path>& package) {
    return identity + "|" + (package ? QString::fromStdString(package->lexically_normal().string()) : QString());
}

QRectF SlidePreviewRules::fittedRect(const QSizeF& still, const QRectF& bounds) {
    if (still.width() <= 0 || still.height() <= 0 || bounds.width() <= 0 || bounds.height() <= 0) return {};
    double scale = std::min(bounds.width() / still.width(), bounds.height() / still.height());
    QSizeF size(still.width() * scale, still.height() * scale);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// --- Cache -------------------------------------------------------------------

namespace {

QPointer<SlideStillCache>& sharedCache() {
    static QPointer<SlideStillCache> cache;
    return cache;
}

}  // namespace

SlideStillCache& SlideStillCache::shared() {
    QPointer<SlideStillCache>& cache = sharedCache();
    if (!cache) {
        cache = new SlideStillCache(QCoreApplication::instance());
        // Renders draw text: they must end while the application's fonts
        // are still there, however the application ends.
        qAddPostRoutine([] {
            if (SlideStillCache* running = sharedCache().data()) running->waitForRenders();
        });
    }
    return *cache;
}

void SlideStillCache::waitForRenders() {
    pool_->clear();
    pool_->waitForDone();
}

SlideStillCache::SlideStillCache(QObject* parent) : QObject(parent), pool_(new QThreadPool(this)) {
    // Two slides (intro and outro) render side by side; more would only
    // compete with the export and the other jobs.
    pool_->setMaxThreadCount(2);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SlideStillCache::waitForRenders);
}

std::optional<QImage> SlideStillCache::find(const QString& key) {
    auto found = stills_.find(key);
    if (found == stills_.end()) return std::nullopt;
    recent_.remove(key);
    recent_.push_front(key);
    return found->second;
}

void SlideStillCache::request(const QString& key, const RenderPlan& plan, const VisualPreset& preset,
                              BrandedSlideKind kind, VideoAspect aspect, const std::optional<fs::path>& package) {
    PixelSize pixels = pixelSize(aspect);
    request(key, plan, preset, kind, QSizeF(pixels.width, pixels.height), package);
}

void SlideStillCache::request(const QString& key, const RenderPlan& plan, const VisualPreset& preset,
                              BrandedSlideKind kind, QSizeF size, const std::optional<fs::path>& package) {
    if (stills_.count(key) || rendering_.count(key)) return;
    rendering_.insert(key);
    ++renders_;
    QPointer<SlideStillCache> self(this);
    pool_->start([self, key, plan, preset, kind, size, package] {
        std::optional<QImage> image;
        try {
            image = SplashSlides::slidePreviewImage(plan, preset, kind, size, package);
        } catch (const std::exception&) {
            image.reset();  // drawn as the black area
        }
        QImage still = image.value_or(QImage());
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, still] {
                if (self) self->store(key, still);
            },
            Qt::QueuedConnection);
    });
}

void SlideStillCache::store(const QString& key, QImage image) {
    rendering_.erase(key);
    if (!stills_.count(key)) {
        bytes_ += static_cast<std::size_t>(image.sizeInBytes());
        stills_.emplace(key, std::move(image));
        recent_.push_front(key);
        // Keep at least the one just made, however large.
        while (bytes_ > byteLimit && recent_.size() > 1) {
            auto oldest = stills_.find(recent_.back());
            bytes_ -= static_cast<std::size_t>(oldest->second.sizeInBytes());
            stills_.erase(oldest);
            recent_.pop_back();
        }
    }
    emit ready(key);
}

void SlideStillCache::clear() {
    stills_.clear();
    recent_.clear();
    bytes_ = 0;
}

// --- Preview -----------------------------------------------------------------

BrandedSlidePreview::BrandedSlidePreview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&SlideStillCache::shared(), &SlideStillCache::ready, this, &BrandedSlidePreview::stillReady);
}

void BrandedSlidePreview::setSlide(const RenderPlan& plan, const VisualPreset& preset, BrandedSlideKind kind,
                                   VideoAspect aspect, const std::optional<fs::path>& projectPackageURL) {
    QString identity = SlidePreviewRules::previewIdentity(plan, preset, kind, aspect);
    QString key = SlidePreviewRules::cacheKey(identity, projectPackageURL);
    if (key == wantedKey_) return;
    identity_ = identity;
    wantedKey_ = key;
    SlideStillCache& cache = SlideStillCache::shared();
    if (auto still = cache.find(key)) {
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
    inFlightKey_ = wantedKey_;
    Request request = std::move(*wanted_);
    wanted_.reset();
    SlideStillCache::shared().request(inFlightKey_, request.plan, request.preset, request.kind, request.aspect,
                                      request.package);
}

void BrandedSlidePreview::stillReady(const QString& key) {
    if (key == inFlightKey_) inFlightKey_.clear();
    if (key == wantedKey_ && shownKey_ != key) {
        if (auto still = SlideStillCache::shared().find(key)) showStill(key, *still);
    }
    if (inFlightKey_.isEmpty() && wanted_) {
        // The newest values may have been rendered for another preview meanwhile.
        if (auto still = SlideStillCache::shared().find(wantedKey_)) {
            wanted_.reset();
            showStill(wantedKey_, *still);
        } else {
            startWanted();
        }
    }
}

void BrandedSlidePreview::showStill(const QString& key, const QImage& image) {
    shownKey_ = key;
    shownIdentity_ = identity_;
    still_ = image;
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
        painter.setClipPath(shape);
    } else {
        painter.fillRect(rect(), Qt::black);
    }
    if (still_.isNull()) return;
    QRectF target = SlidePreviewRules::fittedRect(QSizeF(still_.size()), QRectF(rect()));
    if (target.isEmpty()) return;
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
