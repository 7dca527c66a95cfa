#pragma once

// Recipe photos for the views: decoded by the media-task service, scaled down
// to the size they are shown at, and kept in its bounded cache. A picture is known by
// its file, the file's size and modification time and the size asked for,
// so a replaced file is decoded afresh and a slower, older result never
// stands in for a newer one.

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <filesystem>
#include <map>

namespace ovenquill {

class RecipeImageCache : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };
    struct Result {
        State state = State::failed;
        QImage image;
    };

    // The photos of one media-task service (made on first use).
    static RecipeImageCache& of(MediaTaskService& media);

    // The picture in the file scaled down so that it still covers `cover`
    // (never enlarged). While it is being decoded the state is `loading` and
    // `loaded` follows; a missing file, or one that is not a PNG or JPEG
    // picture within the decoding limits, is `failed`.
    Result image(const std::filesystem::path& file, QSize cover);

    // Decodes on the calling thread; used by the workers.
    static QImage decodeScaled(const QString& file, QSize cover);

signals:
    // A picture asked for earlier is ready (or failed) now.
    void loaded();

private:
    explicit RecipeImageCache(MediaTaskService& media);

    MediaTaskService& media_;
    std::map<QString, MediaTicket> pending_;
};

}  // namespace ovenquill
