#include "OvenquillApp/Playback/CroppedVideoPreview.h"

#include <QPainter>
#include <QResizeEvent>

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
        QWidget::update();
        emit frameShown(seconds, source);
    });
}

CroppedVideoPreview::~CroppedVideoPreview() { controller_.leaveWindow(); }

void CroppedVideoPreview::update(const PlayerInputs& inputs) {
    const bool changedSource = inputs.file != controller_.currentFile() || inputs.ranges != controller_.currentRanges();
    if (changedSource) failure_.clear();
    hasFile_ = inputs.file.has_value();
    const PlayerFraming framing = inputs.framing.sanitised();
    renderSize_ = QSizeF(framing.renderWidth, framing.renderHeight);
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
    painter.fillRect(rect(), Qt::black);
    if (!failure_.isEmpty()) {
        painter.setPen(QColor(255, 255, 255, 220));
        QFont font = painter.font();
        font.setPointSizeF(std::max(9.0, font.pointSizeF()));
        painter.setFont(font);
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, failure_);
        return;
    }
    const QImage& image = player_->frame();
    if (!hasFile_ || image.isNull()) return;
    // The composed render frame, fitted inside with its aspect kept.
    QSizeF fitted = renderSize_.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

}  // namespace ovenquill
