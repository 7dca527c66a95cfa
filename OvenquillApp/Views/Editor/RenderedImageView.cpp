#include "OvenquillApp/Views/Editor/RenderedImageView.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace ovenquill {

namespace {

// One worker for the editor's drawn pictures: they are shown one at a time.
QThreadPool& pool() {
    static QThreadPool* shared = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *shared;
}

}  // namespace

RenderedImageView::RenderedImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RenderedImageView::request(const QString& key, std::function<QImage()> job) {
    if (key == shownKey_ && !running_) return;
    pendingKey_ = key;
    pending_ = std::move(job);
    startNext();
}

void RenderedImageView::clear() {
    ++generation_;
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
    const quint64 generation = generation_;
    QPointer<RenderedImageView> self(this);
    (void)QtConcurrent::run(&pool(), [self, job, key, generation] {
        QImage image;
        try {
            image = job();
        } catch (const std::exception&) {
            image = QImage();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, image, key, generation] {
                if (!self) return;
                self->running_ = false;
                if (generation == self->generation_ && !image.isNull()) {
                    self->image_ = image;
                    self->shownKey_ = key;
                    self->update();
                    emit self->imageShown();
                }
                self->startNext();
            },
            Qt::QueuedConnection);
    });
}

void RenderedImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), image_);
}

}  // namespace ovenquill
