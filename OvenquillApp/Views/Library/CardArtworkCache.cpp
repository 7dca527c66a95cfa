#include "OvenquillApp/Views/Library/CardArtworkCache.h"

#include "OvenquillApp/Platform/ImageCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

CardArtworkCache::CardArtworkCache(qint64 byteLimit, int threads, QObject* parent)
    : QObject(parent), byteLimit_(byteLimit) {
    pool_.setMaxThreadCount(std::max(1, threads));
}

CardArtworkCache::~CardArtworkCache() {
    pool_.clear();
    pool_.waitForDone();
}

CardArtworkCache& CardArtworkCache::shared() {
    static CardArtworkCache* cache = new CardArtworkCache();  // lives as long as the process
    return *cache;
}

QString CardArtworkCache::keyFor(const fs::path& file, QSize frame, double zoom) {
    struct stat st {};
    qint64 size = -1;
    qint64 modified = -1;
    if (::stat(file.c_str(), &st) == 0) {
        size = static_cast<qint64>(st.st_size);
        modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return QString::fromStdString(file.string()) + QChar('\n') + QString::number(size) + ':' +
           QString::number(modified) + ':' + QString::number(frame.width()) + 'x' + QString::number(frame.height()) +
           ':' + QString::number(zoom, 'g', 6);
}

std::optional<CardArtworkResult> CardArtworkCache::lookup(const QString& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    recency_.splice(recency_.begin(), recency_, found->second.position);
    return found->second.result;
}

void CardArtworkCache::request(const QString& key, const fs::path& file, QSize frame, double zoom) {
    if (entries_.count(key) || inFlight_.count(key)) return;
    inFlight_.insert(key);
    QPointer<CardArtworkCache> self(this);
    QRunnable* job = QRunnable::create([self, key, file, frame, zoom] {
        CardArtworkResult result = decode(file, frame, zoom);
        // The cache outlives its pool's jobs (its destructor waits for them).
        QMetaObject::invokeMethod(
            self.data(), [self, key, result = std::move(result)]() mutable {
                if (self) self->store(key, std::move(result));
            },
            Qt::QueuedConnection);
    });
    pool_.start(job, ++priority_);
}

void CardArtworkCache::store(const QString& key, CardArtworkResult result) {
    inFlight_.erase(key);
    ++decodes_;
    if (auto found = entries_.find(key); found != entries_.end()) {
        bytes_ -= found->second.bytes;
        recency_.erase(found->second.position);
        entries_.erase(found);
    }
    qint64 bytes = result.image.isNull() ? 0 : static_cast<qint64>(result.image.sizeInBytes());
    recency_.push_front(key);
    entries_[key] = Entry{std::move(result), bytes, recency_.begin()};
    bytes_ += bytes;
    // Evict the least recently used, never the picture that just arrived.
    while (bytes_ > byteLimit_ && recency_.size() > 1) {
        auto victim = entries_.find(recency_.back());
        bytes_ -= victim->second.bytes;
        recency_.pop_back();
        entries_.erase(victim);
    }
    emit loaded(key);
}

void CardArtworkCache::clear() {
    entries_.clear();
    recency_.clear();
    bytes_ = 0;
}

void CardArtworkCache::waitForIdle() {
    pool_.waitForDone();
    // Results are handed over through queued calls.
    while (!inFlight_.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

CardArtworkResult CardArtworkCache::decode(const fs::path& file, QSize frame, double zoom) {
    std::string name = file.filename().string();
    auto failed = [](const ImageReadError& error) { return CardArtworkResult{QImage(), QString::fromUtf8(error.what())}; };
    std::error_code ec;
    // A device or a pipe would block the reader or never end.
    if (!fs::is_regular_file(file, ec)) return failed(ImageReadError::unreadableFile(name));
    QFile device(QString::fromStdString(file.string()));
    if (!device.open(QIODevice::ReadOnly)) return failed(ImageReadError::unreadableFile(name));
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(static_cast<int>(ImageCodec::maximumDecodedBytes / (1024 * 1024)));
    if (!reader.canRead()) return failed(ImageReadError::notAnImage(name));
    QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg") return failed(ImageReadError::notAnImage(name));
    QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return failed(ImageReadError::notAnImage(name));
    if (stored.width() > ImageCodec::maximumSide || stored.height() > ImageCodec::maximumSide ||
        static_cast<qint64>(stored.width()) * stored.height() * 4 > ImageCodec::maximumDecodedBytes) {
        return failed(ImageReadError::tooLarge(name));
    }

    // The upright size, and the scale at which it covers the frame.
    bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize upright = turned ? stored.transposed() : stored;
    if (frame.isValid() && !frame.isEmpty()) {
        double z = std::isfinite(zoom) ? std::clamp(zoom, 1.0, 2.5) : 1.0;
        double scale = std::max(double(frame.width()) / upright.width(), double(frame.height()) / upright.height()) * z;
        if (scale < 1) {
            QSize target(std::max(1, int(std::ceil(upright.width() * scale))),
                         std::max(1, int(std::ceil(upright.height() * scale))));
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return failed(ImageReadError::notAnImage(name));
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    }
    return CardArtworkResult{std::move(image), QString()};
}

}  // namespace ovenquill
