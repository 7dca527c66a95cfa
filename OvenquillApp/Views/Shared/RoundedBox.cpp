/*
 * Paints rounded boxes, dividers and one-line labels, and sets the palettes of plain labels and
 * backgrounds. Box drawing ends in one routine that layers fill, bar, overlay and outline; a face
 * hands its fields to it, and the box widget bypasses it when only a flat inner part needs
 * repainting. Plain labels carry their colour in the palette, while the elided label stores its
 * colour and cuts its text as it paints.
 */
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <algorithm>

namespace ovenquill {

// The corners outside the curve are never painted, so the widget must not count as opaque; what
// lies behind shows there.
RoundedBox::RoundedBox(QWidget* parent) : RoundedFace<QWidget>(parent) { setAttribute(Qt::WA_TranslucentBackground); }

RoundedBox::RoundedBox(const QColor& fill, const QColor& stroke, double cornerRadius, QWidget* parent)
    : RoundedBox(parent) {
    setFill(fill);
    setStroke(stroke);
    setCornerRadius(cornerRadius);
}

QPainterPath paintRoundedBox(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& stroke,
                             double strokeWidth, double radius, const QColor& barColour, double barWidth,
                             const QColor& overlay) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The width is tested too, because a QPen of width 0 still draws a one-pixel line.
    bool hasStroke = stroke.alpha() > 0 && strokeWidth > 0;
    // A pen is centred on its path. With a stroke of 2 on bounds 0 to 100, the path runs from 1 to
    // 99 and the line covers 0 to 2, staying inside the bounds.
    double inset = hasStroke ? strokeWidth / 2 : 0;
    QRectF area = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    if (fill.alpha() > 0) painter.fillPath(shape, fill);
    if (barWidth > 0 && barColour.alpha() > 0) {
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(area.left(), area.top(), barWidth, area.height()), barColour);
        // Lifts the clip before the outline is drawn; otherwise the outer half of the stroke,
        // which lies outside the shape, would be cut off.
        painter.restore();
    }
    if (overlay.alpha() > 0) painter.fillPath(shape, overlay);
    if (hasStroke) {
        painter.setPen(QPen(stroke, strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    // With an outline this is the inset path, not the full bounds.
    return shape;
}

QPainterPath BoxFace::paint(QPainter& painter, const QRectF& bounds, const QColor& overlay) const {
    return paintRoundedBox(painter, bounds, fill, stroke, strokeWidth, radius, barColour, barWidth, overlay);
}

void RoundedBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const BoxFace& f = face();
    // A part clear of the rounded edges, the outline and the leading bar
    // shows the fill alone (a box behind a label whose text changes).
    const double edge = std::max(f.radius, 0.0) + (f.stroke.alpha() > 0 ? std::max(f.strokeWidth, 0.0) : 0.0) + 1;
    // With radius 8, a stroke of 1 and a bar of 4, the edge is 10 and the left inset max(10, 5) =
    // 10, so a 100 by 40 box is flat from 10 to 90 across and 10 to 30 down.
    const QRectF flat = QRectF(rect()).adjusted(std::max(edge, std::max(f.barWidth, 0.0) + 1), edge, -edge, -edge);
    if (flat.contains(QRectF(event->rect()))) {
        painter.fillRect(event->rect(), f.fill);
        return;
    }
    f.paint(painter, QRectF(rect()));
}

Divider::Divider(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

void setLabelColour(QLabel* label, const QColor& colour) {
    // The palette is changed as a copy and set back. Three text roles get the colour, so it holds
    // whichever of them the label draws with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    label->setPalette(palette);
}

void fillBackground(QWidget* widget, const QColor& colour) {
    // A child widget does not fill itself with its Window colour unless this is on.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Inside a button a label would otherwise take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    // Set before the text: by default QLabel guesses the format and may render text that looks
    // like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setLabelColour(label, colour);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColour(const QColor& colour) {
    colour_ = colour;
    // The size does not depend on the colour, so a repaint is enough and no new layout is asked
    // for.
    update();
}

QSize ElidedLabel::sizeHint() const {
    QFontMetrics metrics(font());
    // Slightly more than the text's advance, so at the hinted width nothing is elided.
    return QSize(metrics.horizontalAdvance(text_) + 2, metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const {
    QFontMetrics metrics(font());
    // A minimum width of 0 lets a layout squeeze the label as far as it must; the ellipsis takes
    // up the loss.
    return QSize(0, metrics.height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    QFontMetrics metrics(font());
    // The cut is made from the full text at each paint, so widening the label brings the text
    // back, and text() returns it whole.
    QString shown = metrics.elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace ovenquill
