/*
 * Decodes recipe pictures for the library cards through the shared media service and tracks the
 * decodes still under way. A card builds a key with keyFor, tries lookup, and on a miss calls
 * request; that runs decode as a service task and emits loaded, after which lookup finds the
 * result. The cache itself belongs to the service, while pending_ holds the tickets of unfinished
 * decodes so that a key is not requested twice.
 */
#include "OvenquillApp/Views/Library/CardArtworkCache.h"

#include "OvenquillApp/Platform/ImageCodec.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

CardArtworkCache::CardArtworkCache(MediaTaskService& media, QObject* parent) : QObject(parent), media_(media) {}

// A failed stat leaves size and time at -1, so a missing file still has a stable key, and the key
// changes once the file appears. A 2048-byte file modified at 5 s and 7 ns, shown at 284x142 with
// zoom 1.5, ends in "2048:5000000007:284x142:1.5".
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

namespace {
// The prefix keeps these keys apart from other users of the same service. pending_ and loaded use
// the key without it.
QString serviceKey(const QString& key) { return "card-artwork|" + key; }
}  // namespace

std::optional<CardArtworkResult> CardArtworkCache::lookup(const QString& key) {
    return media_.cached<CardArtworkResult>(serviceKey(key));
}

void CardArtworkCache::request(const QString& key, const fs::path& file, QSize frame, double zoom) {
    if (pending_.count(key) || lookup(key)) return;
    MediaRequest request{serviceKey(key)};
    request.newestFirst = true;
    MediaTicket ticket = media_.request<CardArtworkResult>(
        request, [file, frame, zoom](std::stop_token) { return decode(file, frame, zoom); },
        [this, key](const CardArtworkResult&) {
            // Erased before the signal, so a slot that requests this key again does not meet a
            // stale ticket.
            pending_.erase(key);
            emit loaded(key);
        },
        [](const CardArtworkResult& result) {
            return result.image.isNull() ? std::size_t(0) : static_cast<std::size_t>(result.image.sizeInBytes());
        });
    // A ticket that is already finished must not be stored: its callback may have run, nothing
    // would erase the entry, and the key would count as pending for good.
    if (ticket.isPending()) pending_.emplace(key, std::move(ticket));
}

CardArtworkResult CardArtworkCache::decode(const fs::path& file, QSize frame, double zoom) {
    std::string name = file.filename().string();
    auto failed = [](const ImageReadError& error) {
        return CardArtworkResult{QImage(), QString::fromUtf8(error.what())};
    };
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
    // The product is taken in 64 bits: 30000 x 30000 x 4 is 3,600,000,000, which overflows a
    // 32-bit int.
    if (stored.width() > ImageCodec::maximumSide || stored.height() > ImageCodec::maximumSide ||
        static_cast<qint64>(stored.width()) * stored.height() * 4 > ImageCodec::maximumDecodedBytes) {
        return failed(ImageReadError::tooLarge(name));
    }

    // The upright size, and the scale at which it covers the frame.
    bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The Rotate90 bit is also set in the 270-degree and mirrored quarter turns, so this one test
    // covers every case that swaps the sides.
    QSize upright = turned ? stored.transposed() : stored;
    if (frame.isValid() && !frame.isEmpty()) {
        double z = std::isfinite(zoom) ? std::clamp(zoom, 1.0, 2.5) : 1.0;
        // The larger ratio makes both sides cover the frame. A 4096x3072 picture in a 512x256
        // frame at zoom 1 gives max(0.125, 0.083), so it is read at 512x384.
        double scale = std::max(double(frame.width()) / upright.width(), double(frame.height()) / upright.height()) * z;
        if (scale < 1) {
            QSize target(std::max(1, int(std::ceil(upright.width() * scale))),
                         std::max(1, int(std::ceil(upright.height() * scale))));
            // The reader scales before it turns the picture, so the target goes back to the stored
            // orientation.
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return failed(ImageReadError::notAnImage(name));
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) {
        image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return CardArtworkResult{std::move(image), QString()};
}

}  // namespace ovenquill
