#include "OvenquillApp/Views/Editor/RenderedImageView.h"

#include <QPainter>

namespace ovenquill {

RenderedImageView::RenderedImageView(MediaTaskService& media, QWidget* parent) : QWidget(parent), media_(media) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RenderedImageView::request(const QString& key, std::function<QImage()> job) {
    if (key == shownKey_ && !running_) return;
    pendingKey_ = key;
    pending_ = std::move(job);
    startNext();
}

void RenderedImageView::clear() {
    ticket_.reset();
    running_ = false;
    pending_ = nullptr;
    image_ = QImage();
    shownKey_.clear();
    update();
}

void RenderedImageView::startNext() {
    if (running_ || !pending_) return;
    if (pendingKey_ == shownKey_) {
        pending_ = nullptr;
        return;
    }
    running_ = true;
    auto job = std::move(pending_);
    pending_ = nullptr;
    const QString key = pendingKey_;
    // One drawing per view at a time; each is drawn once, not kept.
    MediaRequest request{"rendered-image|" + QString::number(reinterpret_cast<quintptr>(this)) + "|" + key};
    request.cache = false;
    // A drawing that comes out as the picture shown (a band that does not
    // move while the picture plays) hands back the picture shown, found so
    // on the job's thread, and is not painted again.
    ticket_ = media_.request<QImage>(
        request,
        [job, shown = image_](std::stop_token) {
            try {
                QImage drawn = job();
                return drawn == shown ? shown : drawn;
            } catch (const std::exception&) {
                return QImage();
            }
        },
        [this, key](const QImage& image) { finished(key, image); });
}

void RenderedImageView::finished(const QString& key, const QImage& image) {
    running_ = false;
    if (!image.isNull()) {
        const bool same = image.constBits() == image_.constBits();
        image_ = image;
        shownKey_ = key;
        if (!same) update();
        emit imageShown();
    }
    startNext();
}

void RenderedImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
}

}  // namespace ovenquill
