#pragma once

// The pictures of the library cards, decoded off the GUI thread at the size
// they are shown and kept in a cache bounded by bytes (least recently used
// pictures go first). A key names the file, its size and modification time
// on disk, the frame in device pixels and the zoom, so a changed photo or a
// resized card is decoded again while an unchanged one is never decoded
// twice. Failures are cached too, with the reason.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <filesystem>
#include <list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ovenquill {

struct CardArtworkResult {
    QImage image;     // null when the picture could not be used
    QString failure;  // why, for a null image
};

class CardArtworkCache : public QObject {
    Q_OBJECT
public:
    // The default bound: 96 MiB of decoded pixels.
    static constexpr qint64 defaultByteLimit = 96ll * 1024 * 1024;

    explicit CardArtworkCache(qint64 byteLimit = defaultByteLimit, int threads = 2, QObject* parent = nullptr);
    ~CardArtworkCache() override;

    // The cache the views share (made on first use, on the GUI thread).
    static CardArtworkCache& shared();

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

    // Drops every cached picture (decodes in flight still land).
    void clear();
    // Waits until no decode is running or waiting (tests and benchmarks).
    void waitForIdle();

    qint64 cachedBytes() const { return bytes_; }
    std::size_t cachedCount() const { return entries_.size(); }
    std::size_t decodeCount() const { return decodes_; }

    // Decodes a PNG or JPEG file scaled so that it covers `frame` at `zoom`
    // (never above its own size), turned upright. A path that is not a
    // regular file, a file that is not a PNG or JPEG picture, or a picture
    // too large to decode gives a null image and the reason. Any thread.
    static CardArtworkResult decode(const std::filesystem::path& file, QSize frame, double zoom);

signals:
    void loaded(const QString& key);

private:
    void store(const QString& key, CardArtworkResult result);

    struct Entry {
        CardArtworkResult result;
        qint64 bytes = 0;
        std::list<QString>::iterator position;
    };

    qint64 byteLimit_;
    qint64 bytes_ = 0;
    std::size_t decodes_ = 0;
    int priority_ = 0;
    std::list<QString> recency_;  // most recent first
    std::unordered_map<QString, Entry> entries_;
    std::unordered_set<QString> inFlight_;
    QThreadPool pool_;
};

}  // namespace ovenquill
