/*
 * Makes thumbnails by turning a photo or a video frame into an upright picture, choosing a
 * rectangle of it and scaling that into a PNG. Both sources meet in fillCrop and drawAndStore,
 * which need the picture after any rotation because the rectangle is in upright pixels. A false
 * result from the photo path moves on to the clip, whereas an exception ends the whole attempt.
 */
#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/PublishingPackExporter.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The largest photo read for a thumbnail, per side.
constexpr int maximumPhotoSide = 16384;

double unitOr(double value, double fallback) {
    // std::clamp lets NaN through, so non-finite values are replaced first.
    if (!std::isfinite(value)) return fallback;
    return std::clamp(value, 0.0, 1.0);
}

// Draws the cut of `picture` scaled over a ⌊w⌋ × ⌊h⌋ RGBA canvas and stores
// it as PNG. False when nothing could be drawn or encoded.
bool drawAndStore(const QImage& picture, const QRect& crop, double width, double height, const fs::path& output) {
    if (crop.isEmpty() || picture.isNull()) return false;
    const int w = static_cast<int>(std::floor(width));
    const int h = static_cast<int>(std::floor(height));
    if (w < 1 || h < 1) return false;
    QImage canvas(w, h, QImage::Format_RGBA8888);
    if (canvas.isNull()) return false;
    // A new QImage holds uninitialised pixels; the black also shows wherever the picture is
    // transparent.
    canvas.fill(Qt::black);
    {
        // The inner scope ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        if (!painter.isActive()) return false;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, width, height), picture, QRectF(crop));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Encoding happens in memory, so a failure here leaves the output path untouched.
    if (!writer.write(canvas) || png.isEmpty()) return false;
    writeFileAtomically(output, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    return true;
}

}  // namespace

// For a 4000 × 3000 picture and a 1080 × 1920 target, r is 0.5625 and s about 1.33, so the full
// height is kept and cw is 1687.5. Centred, x is 1156.25, and rounding outward gives columns 1156
// to 2843, 1688 wide.
QRect PublishingPackExporter::fillCrop(QSize picture, double width, double height,
                                       const std::optional<RecipeImageAsset>& asset) {
    const double W = picture.width();
    const double H = picture.height();
    // The negated comparisons also catch NaN sizes.
    if (!(W > 0) || !(H > 0) || !(width > 0) || !(height > 0)) return {};
    const double r = height > 1 ? width / height : width;
    const double s = H >= 2 ? W / H : W;
    double cw = W;
    double ch = W / r;
    if (s > r) {
        cw = r * H;
        ch = H;
    }
    double x = (W - cw) / 2;
    double y = (H - ch) / 2;
    if (asset) {
        // A zoom below 1 would ask for more than the picture holds and is ignored, as is NaN. Zoom
        // 2 in the example above leaves 843.75 × 1500, and a focal point of 1, 1 puts it at x
        // 3156.25, y 1500.
        if (asset->zoom >= 1) {
            cw /= asset->zoom;
            ch /= asset->zoom;
        }
        // The focal point places the visible window within the overflow, as
        // the photo's framing editor shows it: 0 puts it against the left
        // (top) edge, 1 against the right (bottom) edge.
        x = unitOr(asset->focalPointX, 0.5) * (W - cw);
        y = unitOr(asset->focalPointY, 0.5) * (H - ch);
    }
    x = std::min(std::max(x, 0.0), std::max(W - cw, 0.0));
    y = std::min(std::max(y, 0.0), std::max(H - ch, 0.0));
    const int left = static_cast<int>(std::floor(x));
    const int top = static_cast<int>(std::floor(y));
    const int right = std::min(static_cast<int>(std::ceil(x + cw)), picture.width());
    const int bottom = std::min(static_cast<int>(std::ceil(y + ch)), picture.height());
    if (right <= left || bottom <= top) return {};
    return QRect(left, top, right - left, bottom - top);
}

bool PublishingPackExporter::makeFeaturedImageThumbnail(const fs::path& source, const RecipeImageAsset& asset,
                                                        const fs::path& output, double width, double height) {
    QImageReader reader(QString::fromStdString(source.string()));
    // Applies the orientation stored in the file, so the crop is measured on the picture as
    // viewed.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Checked before the pixels are decoded, to bound memory; a picture whose size the reader
    // cannot tell is decoded anyway. Both sides share one limit, so a quarter turn makes no
    // difference.
    if (size.isValid() && (size.width() > maximumPhotoSide || size.height() > maximumPhotoSide)) return false;
    QImage photo = reader.read();
    if (photo.isNull()) return false;
    return drawAndStore(photo, fillCrop(photo.size(), width, height, asset), width, height, output);
}

bool PublishingPackExporter::makeThumbnail(const ProductionProject& project, const RenderPlan& plan,
                                           const fs::path& package, const fs::path& output, double width,
                                           double height) {
    if (const auto& featured = project.recipe.featuredImage) {
        const fs::path photo = ProjectPackageStore::resolve(featured->relativePath.str(), package);
        std::error_code ec;
        // Only a regular file inside the package is read; anything else
        // counts as no photo.
        if (fs::is_regular_file(photo, ec) && makeFeaturedImageThumbnail(photo, *featured, output, width, height))
            return true;
    }
    if (plan.clips.empty()) return false;
    const RenderClip& clip = plan.clips.front();
    const std::string relative = clip.relativeMediaPath.str();
    const fs::path movie = ProjectPackageStore::resolve(relative, package);
    std::error_code ec;
    if (!fs::is_regular_file(movie, ec))
        throw MediaError(relative, "the recording is missing", MediaError::Kind::notFound);

    VideoFrameReader reader(movie, relative, 1);
    // A negative trim-in reads from the start of the recording.
    ffmpeg::SharedFrame frame = reader.frameAt(std::max(clip.trimIn.seconds(), 0.0));
    if (!frame) throw MediaError(relative, "no picture could be read at the clip's start");
    FrameConverter converter;
    QImage stored;
    converter.toImage(*frame, stored);
    const VideoTrackInfo& info = reader.info();
    QImage natural = stored;
    // Non-square pixels are corrected before the turn, because the ratio applies to the stored
    // width: 1440 × 1080 at 4/3 becomes 1920 × 1080. After a quarter turn it would stretch the
    // wrong axis.
    if (std::abs(info.pixelAspect - 1.0) > 1e-6 && info.pixelAspect > 0) {
        const int naturalWidth = std::max(1, static_cast<int>(std::lround(stored.width() * info.pixelAspect)));
        natural = stored.scaled(naturalWidth, stored.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QImage upright = info.preferredTransform.isIdentity()
                               ? natural
                               : natural.transformed(info.preferredTransform, Qt::SmoothTransformation);
    return drawAndStore(upright, fillCrop(upright.size(), width, height, std::nullopt), width, height, output);
}

}  // namespace ovenquill
