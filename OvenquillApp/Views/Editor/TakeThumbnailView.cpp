/*
 * Shows the first picture of a video file in a small rounded frame, with a symbol in its place
 * until the picture arrives. setFile drops the old picture and request and asks the media-task
 * service for a still at the widget's pixel size; showImage takes the answer and paintEvent draws
 * whatever state is current.
 */
#include "OvenquillApp/Views/Editor/TakeThumbnailView.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"
#include "OvenquillExport/PreviewCompositions.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// The file and its state: a changed file is a new picture.
QString cacheKey(const fs::path& file, QSize size) {
    std::error_code ec;
    const auto bytes = fs::file_size(file, ec);
    const auto when = fs::last_write_time(file, ec).time_since_epoch().count();
    // The pixel size belongs in the key because the still is made at that size: one file shown at
    // two sizes needs two entries.
    return "take-thumbnail|" + QString::fromStdString(file.string()) + "|" + QString::number(ec ? 0 : bytes) + "|" +
           QString::number(static_cast<qint64>(when)) + "|" + QString::number(size.width()) + "x" +
           QString::number(size.height());
}

}  // namespace

TakeThumbnailView::TakeThumbnailView(MediaTaskService& media, QSize size, double cornerRadius, QWidget* parent)
    : QWidget(parent), media_(media), radius_(cornerRadius) {
    setFixedSize(size);
}

QImage TakeThumbnailView::firstFrame(const fs::path& file, QSize size) { return takeStill(file, size); }

void TakeThumbnailView::setFile(const std::optional<fs::path>& file) {
    // Repeating the same file is ignored while its request runs or its picture shows. After a
    // failed read both tests are false, so the same call tries again.
    if (file == file_ && (ticket_.isPending() || !image_.isNull())) return;
    file_ = file;
    image_ = QImage();
    // A newer request (or none) wins over the one still on its way.
    ticket_.reset();
    if (!file) {
        update();
        return;
    }
    // The still is made in device pixels: a width of 160 at a ratio of 1.5 asks for 240.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    MediaRequest request{cacheKey(*file, pixels)};
    request.openProject = true;
    update();
    const fs::path path = *file;
    // The job gets its own copies of path and size and calls a static method, so it touches no
    // member of the view from another thread.
    ticket_ = media_.request<QImage>(
        request, [path, pixels](std::stop_token) { return firstFrame(path, pixels); },
        [this, ratio](const QImage& image) { showImage(image, ratio); },
        [](const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); });
}

void TakeThumbnailView::showImage(const QImage& image, qreal ratio) {
    image_ = image;
    image_.setDevicePixelRatio(ratio);
    update();
    if (!image_.isNull()) emit imageShown();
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
    // The symbol takes 36% of the shorter side, centred: in a 160 by 90 frame it is 32.4 wide and
    // starts at (63.8, 28.8).
    const double side = std::min(width(), height()) * 0.36;
    const QRectF symbol((width() - side) / 2, (height() - side) / 2, side, side);
    SymbolIcons::paint(painter, symbol, file_ ? "hourglass" : "film", QColor(255, 255, 255, 150));
}

}  // namespace ovenquill
