/*
 * Draws an on/off switch and leaves the checked state, clicks and keys to QAbstractButton, so
 * painting just reads that state.
 */
#include "OvenquillApp/Views/Shared/ToggleSwitch.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QPainter>

namespace ovenquill {

ToggleSwitch::ToggleSwitch(QWidget* parent) : ToggleSwitch(BrasswickBrand::orange(), parent) {}

ToggleSwitch::ToggleSwitch(const QColor& onColour, QWidget* parent) : QAbstractButton(parent), onColour_(onColour) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return QSize(38, 22); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    double radius = track.height() / 2;
    QColor fill = isChecked() ? onColour_ : QColor(120, 120, 128, 60);
    if (!isEnabled()) fill = withOpacity(fill, 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    double knob = track.height() - 4;
    // At the hinted 38 by 22 the track is 36 by 20 and the knob 16, so the knob's left edge is at
    // 3 when off and 37 - 2 - 16 = 19 when on.
    double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    // The shadow is the same circle, 0.6 pixels lower, and goes first so that the knob covers all
    // but its lower edge.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + 2.6, knob, knob));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(onColour_, 0.6), 1.5));
        painter.drawRoundedRect(track, radius, radius);
    }
}

}  // namespace ovenquill
