#include "OvenquillApp/Views/Recipes/RecipeImageCache.h"

#include "OvenquillApp/Platform/ImageCodec.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

RecipeImageCache::RecipeImageCache(QObject* parent) : QObject(parent) {}

RecipeImageCache& RecipeImageCache::shared() {
    static QPointer<RecipeImageCache> cache;
    if (!cache) cache = new RecipeImageCache(QCoreApplication::instance());
    return *cache;
}

QImage RecipeImageCache::decodeScaled(const QString& file, QSize cover) {
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(static_cast<int>(ImageCodec::maximumDecodedBytes / (1024 * 1024)));
    QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg") return {};
    QSize size = reader.size();
    if (!size.isValid() || size.width() > ImageCodec::maximumSide || size.height() > ImageCodec::maximumSide ||
        static_cast<qint64>(size.width()) * size.height() * 4 > ImageCodec::maximumDecodedBytes) {
        return {};
    }
    if (cover.isValid() && size.width() > cover.width() && size.height() > cover.height()) {
        double scale = std::max(static_cast<double>(cover.width()) / size.width(),
                                static_cast<double>(cover.height()) / size.height());
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                                   std::max(1, static_cast<int>(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    return image;
}

RecipeImageCache::Result RecipeImageCache::image(const fs::path& file, QSize cover) {
    std::error_code error;
    auto status = fs::status(file, error);
    if (error || !fs::is_regular_file(status)) return {State::failed, {}};
    auto size = fs::file_size(file, error);
    if (error) return {State::failed, {}};
    auto modified = fs::last_write_time(file, error);
    if (error) return {State::failed, {}};
    QString path = QString::fromStdString(file.string());
    QString key = QString("%1|%2|%3|%4x%5")
                      .arg(path)
                      .arg(static_cast<qulonglong>(size))
                      .arg(static_cast<qlonglong>(modified.time_since_epoch().count()))
                      .arg(cover.width())
                      .arg(cover.height());

    if (auto it = images_.find(key); it != images_.end()) {
        recent_.remove(key);
        recent_.push_front(key);
        if (it->second.isNull()) return {State::failed, {}};
        return {State::ready, it->second};
    }
    if (pending_.count(key) == 0) {
        pending_.insert(key);
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
            pending_.erase(key);
            store(key, watcher->result());
            watcher->deleteLater();
            emit loaded();
        });
        watcher->setFuture(QtConcurrent::run(&RecipeImageCache::decodeScaled, path, cover));
    }
    return {State::loading, {}};
}

void RecipeImageCache::store(const QString& key, const QImage& image) {
    images_[key] = image;
    recent_.push_front(key);
    bytes_ += image.sizeInBytes();
    while (bytes_ > byteBudget && recent_.size() > 1) {
        QString oldest = recent_.back();
        recent_.pop_back();
        auto it = images_.find(oldest);
        if (it == images_.end()) continue;
        bytes_ -= it->second.sizeInBytes();
        images_.erase(it);
    }
}

}  // namespace ovenquill
