/*
 * Draws a ring with a brighter arc on it, turned by a timer that runs only between the show and
 * hide events, so a hidden spinner causes no repaints.
 */
#include "OvenquillApp/Views/Shared/BusySpinner.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QPainter>
#include <QTimer>

namespace ovenquill {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    setAccessibleName("In progress");
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make a full turn in 0.6 seconds.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent*) { timer_->start(); }

void BusySpinner::hideEvent(QHideEvent*) { timer_->stop(); }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    double pen = std::max(1.5, width() / 8.0);
    // Half the pen's width falls outside the ellipse; the inset keeps it from being clipped.
    QRectF area = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(withOpacity(SystemColors::secondaryText(), 0.35), pen));
    painter.drawEllipse(area);
    QPen arc(SystemColors::secondaryText(), pen);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts sixteenths of a degree anticlockwise, so the minus sign turns the arc clockwise.
    painter.drawArc(area, -angle_ * 16, 100 * 16);
}

}  // namespace ovenquill
