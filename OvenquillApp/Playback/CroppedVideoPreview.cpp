#include "OvenquillApp/Playback/CroppedVideoPreview.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace ovenquill {

CroppedVideoPreview::CroppedVideoPreview(QWidget* parent) : QWidget(parent), player_(Player::create(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    controller_.onTimeChange = [this](double s) { emit playheadChanged(s); };
    controller_.onPlaybackEnd = [this] { emit playbackEnded(); };
    controller_.onFailure = [this](const std::string& message) {
        failure_ = QString::fromStdString(message);
        QWidget::update();
        emit failed(failure_);
    };
    connect(player_, &Player::assetMade, this, [this](quint64 revision, double duration) {
        if (revision != controller_.loadRevision()) return;
        failure_.clear();
        controller_.assetMade(revision);
        emit loaded(duration);
    });
    connect(player_, &Player::assetFailed, this, [this](quint64 revision, const QString& message) {
        controller_.assetFailed(revision, message.toStdString());
    });
    connect(player_, &Player::compositionMade, this,
            [this](quint64 revision) { controller_.compositionMade(revision); });
    connect(player_, &Player::seekCompleted, this,
            [this](quint64 revision, bool finished) { controller_.seekCompleted(revision, finished); });
    connect(player_, &Player::timeReport, this,
            [this](quint64 revision, double seconds) { controller_.timeReport(revision, seconds); });
    connect(player_, &Player::playbackFailed, this, [this](quint64 revision, const QString& message) {
        controller_.playbackFailed(revision, message.toStdString());
    });
    connect(player_, &Player::frameReady, this, [this](double seconds, double source) {
        shownSeconds_ = seconds;
        shownSourceSeconds_ = source;
        // A frame where the last one was leaves the bars beside it as they
        // are: only the picture is painted again.
        const QImage& image = player_->frame();
        const QRect picture = image.isNull() ? rect() : pictureRect(image.size()).toAlignedRect();
        if (picture == shownPicture_ && size() == shownSize_) {
            QWidget::update(picture);
        } else {
            QWidget::update();
        }
        shownPicture_ = picture;
        shownSize_ = size();
        emit frameShown(seconds, source);
    });
}

CroppedVideoPreview::~CroppedVideoPreview() { controller_.leaveWindow(); }

void CroppedVideoPreview::update(const PlayerInputs& inputs) {
    const bool changedSource = inputs.file != controller_.currentFile() || inputs.ranges != controller_.currentRanges();
    if (changedSource) failure_.clear();
    hasFile_ = inputs.file.has_value();
    const PlayerFraming framing = inputs.framing.sanitised();
    // In whole pixels, as the player composes it.
    renderSize_ = QSizeF(PreviewFraming::renderSize({framing.renderWidth, framing.renderHeight}));
    const qreal ratio = devicePixelRatioF();
    player_->setOutputSize(QSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)));
    controller_.update(inputs);
    QWidget::update();
}

void CroppedVideoPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const qreal ratio = devicePixelRatioF();
    player_->setOutputSize(QSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)));
}

void CroppedVideoPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!failure_.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(255, 255, 255, 220));
        QFont font = painter.font();
        font.setPointSizeF(std::max(9.0, font.pointSizeF()));
        painter.setFont(font);
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, failure_);
        return;
    }
    const QImage& image = player_->frame();
    if (!hasFile_ || image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF target = pictureRect(image.size());
    const QSizeF drawn = target.size() * devicePixelRatioF();
    if (std::abs(drawn.width() - image.width()) > 0.01 || std::abs(drawn.height() - image.height()) > 0.01) {
        // A frame composed at another size (the view was resized meanwhile)
        // is scaled smoothly until the next one comes.
        painter.fillRect(rect(), Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        return;
    }
    // Only the bars beside the picture are black: the frame is opaque, and
    // it lies on whole device pixels, as do the bars' edges.
    const QRectF all(rect());
    for (const QRectF& bar : {QRectF(all.left(), all.top(), all.width(), target.top() - all.top()),
                              QRectF(all.left(), target.bottom(), all.width(), all.bottom() - target.bottom()),
                              QRectF(all.left(), target.top(), target.left() - all.left(), target.height()),
                              QRectF(target.right(), target.top(), all.right() - target.right(), target.height())})
        if (bar.width() > 0 && bar.height() > 0) painter.fillRect(bar, Qt::black);
    // The same pixels read as opaque (which they are): copied line by line,
    // with no blending.
    const QImage opaque(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                        image.format() == QImage::Format_ARGB32_Premultiplied ? QImage::Format_RGB32 : image.format());
    painter.drawImage(target, opaque);
}

QRectF CroppedVideoPreview::pictureRect(QSize image) const {
    // The composed render frame, fitted inside with its aspect kept.
    const QSizeF fitted = renderSize_.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    const QSizeF pixels = fitted * ratio;
    // The player composes frames at the fitted size in whole device pixels:
    // such a frame is drawn one to one, on whole device pixels, so that
    // nothing is resampled.
    if (std::abs(pixels.width() - image.width()) <= 2.0 && std::abs(pixels.height() - image.height()) <= 2.0) {
        const QPointF at(std::round((width() * ratio - image.width()) / 2) / ratio,
                         std::round((height() * ratio - image.height()) / 2) / ratio);
        return QRectF(at, QSizeF(image) / ratio);
    }
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

}  // namespace ovenquill
