#pragma once

// The pictures of the library cards, decoded by the media-task service at the
// size they are shown and kept in its cache bounded by bytes (least recently
// used pictures go first). A key names the file, its size and modification
// time on disk, the frame in device pixels and the zoom, so a changed photo or
// a resized card is decoded again while an unchanged one is never decoded
// twice. Failures are cached too, with the reason.

#include "OvenquillApp/Model/MediaTaskService.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>

namespace ovenquill {

struct CardArtworkResult {
    QImage image;     // null when the picture could not be used
    QString failure;  // why, for a null image
};

// What a card asks the service for, and hears back.
class CardArtworkCache : public QObject {
    Q_OBJECT
public:
    explicit CardArtworkCache(MediaTaskService& media, QObject* parent = nullptr);

    // The key of a picture at a frame size (device pixels) and zoom. Reads
    // the file's size and modification time (one stat, no reading).
    static QString keyFor(const std::filesystem::path& file, QSize frame, double zoom);

    // The cached result, marking it recently used; nothing while it is not
    // decoded yet.
    std::optional<CardArtworkResult> lookup(const QString& key);

    // Starts decoding unless the key is cached or already being decoded.
    // Later requests run before earlier ones still waiting (the cards just
    // scrolled into view come first). `loaded` follows on this object's
    // thread.
    void request(const QString& key, const std::filesystem::path& file, QSize frame, double zoom);

    // Waits until no decode is running or waiting (tests and benchmarks).
    void waitForIdle() { media_.waitForIdle(); }

    // Decodes a PNG or JPEG file scaled so that it covers `frame` at `zoom`
    // (never above its own size), turned upright. A path that is not a
    // regular file, a file that is not a PNG or JPEG picture, or a picture
    // too large to decode gives a null image and the reason. Any thread.
    static CardArtworkResult decode(const std::filesystem::path& file, QSize frame, double zoom);

signals:
    void loaded(const QString& key);

private:
    MediaTaskService& media_;
    std::map<QString, MediaTicket> pending_;
};

}  // namespace ovenquill
