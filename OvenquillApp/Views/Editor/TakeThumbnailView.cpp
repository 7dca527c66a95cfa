#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillExport/MediaDecoder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <list>
#include <map>
#include <mutex>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Least recently used pictures go first once the limit is passed.
class ThumbnailCache {
public:
    std::optional<QImage> find(const QString& key) {
        std::lock_guard lock(mutex_);
        auto it = images_.find(key);
        if (it == images_.end()) return std::nullopt;
        recent_.remove(key);
        recent_.push_front(key);
        return it->second;
    }
    void store(const QString& key, const QImage& image) {
        std::lock_guard lock(mutex_);
        if (images_.count(key)) return;
        images_[key] = image;
        recent_.push_front(key);
        bytes_ += static_cast<std::size_t>(image.sizeInBytes());
        while (bytes_ > TakeThumbnailView::cacheLimit && !recent_.empty()) {
            const QString oldest = recent_.back();
            recent_.pop_back();
            bytes_ -= static_cast<std::size_t>(images_[oldest].sizeInBytes());
            images_.erase(oldest);
        }
    }
    std::size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::map<QString, QImage> images_;
    std::list<QString> recent_;
    std::size_t bytes_ = 0;
};

ThumbnailCache& cache() {
    static ThumbnailCache shared;
    return shared;
}

QThreadPool& pool() {
    static QThreadPool* shared = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *shared;
}

// The file and its state: a changed file is a new picture.
QString cacheKey(const fs::path& file, QSize size) {
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    const auto when = fs::last_write_time(file, ec).time_since_epoch().count();
    return QString::fromStdString(file.string()) + "|" + QString::number(ec ? 0 : bytes) + "|" +
           QString::number(static_cast<qint64>(when)) + "|" + QString::number(size.width()) + "x" +
           QString::number(size.height());
}

}  // namespace

TakeThumbnailView::TakeThumbnailView(QSize size, double cornerRadius, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius) {
    setFixedSize(size);
}

std::size_t TakeThumbnailView::cachedBytes() { return cache().bytes(); }

QImage TakeThumbnailView::firstFrame(const fs::path& file, QSize size) {
    try {
        VideoFrameReader reader(file, file.filename().string(), 1);
        const auto frame = reader.frameAt(0);
        if (!frame) return {};
        FrameConverter converter;
        QImage picture;
        converter.toImage(*frame, picture);
        const VideoTrackInfo& info = reader.info();
        QTransform upright = QTransform::fromScale(info.pixelAspect, 1) * info.preferredTransform;
        const QRectF bounds = upright.mapRect(QRectF(0, 0, picture.width(), picture.height()));
        const double scale = std::max(size.width() / std::max(bounds.width(), 1.0),
                                      size.height() / std::max(bounds.height(), 1.0));
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        painter.setTransform(upright, true);
        painter.drawImage(0, 0, picture);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

void TakeThumbnailView::setFile(const std::optional<fs::path>& file) {
    if (file == file_ && (loading_ || !image_.isNull())) return;
    file_ = file;
    image_ = QImage();
    const quint64 generation = ++generation_;
    loading_ = false;
    if (!file) {
        update();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    const QString key = cacheKey(*file, pixels);
    if (auto cached = cache().find(key)) {
        image_ = *cached;
        image_.setDevicePixelRatio(ratio);
        update();
        if (!image_.isNull()) emit imageShown();
        return;
    }
    loading_ = true;
    update();
    QPointer<TakeThumbnailView> self(this);
    const fs::path path = *file;
    (void)QtConcurrent::run(&pool(), [self, path, pixels, key, generation, ratio] {
        QImage image = firstFrame(path, pixels);
        if (!image.isNull()) cache().store(key, image);
        QMetaObject::invokeMethod(
            qApp,
            [self, image, generation, ratio]() mutable {
                // A newer request (or a gone view) wins over this result.
                if (!self || self->generation_ != generation) return;
                self->loading_ = false;
                self->image_ = image;
                self->image_.setDevicePixelRatio(ratio);
                self->update();
                if (!image.isNull()) emit self->imageShown();
            },
            Qt::QueuedConnection);
    });
}

void TakeThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setClipPath(clip);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, BrasswickBrand::charcoal());
    gradient.setColorAt(1, BrasswickBrand::sidebarRaised());
    painter.fillRect(rect(), gradient);
    if (!image_.isNull()) {
        painter.drawImage(QRectF(rect()), image_);
        return;
    }
    const double side = std::min(width(), height()) * 0.36;
    const QRectF symbol((width() - side) / 2, (height() - side) / 2, side, side);
    SymbolIcons::paint(painter, symbol, file_ ? "hourglass" : "film", QColor(255, 255, 255, 150));
}

}  // namespace ovenquill
