#pragma once

// Recipe photos for the views: decoded off the GUI thread, scaled down to the
// size they are shown at, and kept in a bounded cache. A picture is known by
// its file, the file's size and modification time and the size asked for,
// so a replaced file is decoded afresh and a slower, older result never
// stands in for a newer one.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <filesystem>
#include <list>
#include <map>
#include <set>

namespace ovenquill {

class RecipeImageCache : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };
    struct Result {
        State state = State::failed;
        QImage image;
    };

    // The one cache of the application.
    static RecipeImageCache& shared();

    // The picture in the file scaled down so that it still covers `cover`
    // (never enlarged). While it is being decoded the state is `loading` and
    // `loaded` follows; a missing file, or one that is not a PNG or JPEG
    // picture within the decoding limits, is `failed`.
    Result image(const std::filesystem::path& file, QSize cover);

    // Decodes on the calling thread; used by the workers.
    static QImage decodeScaled(const QString& file, QSize cover);

    // How many bytes of pixels the cache keeps at most.
    static constexpr qint64 byteBudget = 160ll * 1024 * 1024;

signals:
    // A picture asked for earlier is ready (or failed) now.
    void loaded();

private:
    explicit RecipeImageCache(QObject* parent);
    void store(const QString& key, const QImage& image);

    std::map<QString, QImage> images_;  // a null image: decoding failed
    std::list<QString> recent_;         // most recently used first
    std::set<QString> pending_;
    qint64 bytes_ = 0;
};

}  // namespace ovenquill
