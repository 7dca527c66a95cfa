/*
 * Turns a picture file into a scaled QImage without making the view wait for the decoder. A
 * request is answered from the media service's cache when its key is there; otherwise one decode
 * is asked for and the state is loading. When that decode ends, the pending entry is dropped and
 * `loaded` is emitted without naming a picture, so a listener calls `image` again with the same
 * arguments to collect the result.
 */
#include "OvenquillApp/Views/Recipes/RecipeImageCache.h"

#include "OvenquillApp/Platform/ImageCodec.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

RecipeImageCache::RecipeImageCache(MediaTaskService& media) : QObject(&media), media_(media) {
    setObjectName("media.recipeImages");
}

RecipeImageCache& RecipeImageCache::of(MediaTaskService& media) {
    if (auto* found = media.findChild<RecipeImageCache*>("media.recipeImages", Qt::FindDirectChildrenOnly)) {
        return *found;
    }
    // The service is the QObject parent and so owns the cache. The lookup above finds it by the
    // object name set in the constructor, so the two strings must stay the same or each call would
    // make another cache.
    return *new RecipeImageCache(media);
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
        // The larger ratio is used so that neither side falls below the cover. For a 4000x3000
        // file and a 216x144 cover the ratios are 0.054 and 0.048, and 0.054 gives 216x162; the
        // smaller one would leave the width at 192.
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

    key = "recipe-image|" + key;
    if (auto cached = media_.cached<QImage>(key)) {
        // A null image in the cache stands for a decode that failed, so it is reported as failed
        // and not requested again under this key.
        if (cached->isNull()) return {State::failed, {}};
        return {State::ready, *cached};
    }
    if (pending_.count(key) == 0) {
        MediaTicket ticket = media_.request<QImage>(
            MediaRequest{key}, [path, cover](std::stop_token) { return decodeScaled(path, cover); },
            [this, key](const QImage&) {
                pending_.erase(key);
                emit loaded();
            },
            [](const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); });
        pending_.emplace(key, std::move(ticket));
    }
    return {State::loading, {}};
}

}  // namespace ovenquill
