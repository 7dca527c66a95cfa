/*
 * Draws one string in a limited number of lines and cuts its middle when it does not fit. The size
 * hints, heightForWidth and shownText measure the same full text in the widget's font, and
 * painting draws what shownText returns for the current width. A new text asks for both layout and
 * repaint, while colour and alignment need only a repaint. The tooltip carries the uncut text.
 */
#include "OvenquillApp/Views/Settings/SettingsWidgets.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ovenquill {

MiddleElidedLabel::MiddleElidedLabel(const QString& text, const QFont& font, const QColor& colour, int maxLines,
                                     QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour), maxLines_(std::max(1, maxLines)) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    setToolTip(text);
}

void MiddleElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    updateGeometry();
    update();
}

void MiddleElidedLabel::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void MiddleElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QString MiddleElidedLabel::shownText() const {
    QFontMetrics metrics(font());
    int available = std::max(1, width());
    if (metrics.horizontalAdvance(text_) <= available) return text_;
    if (maxLines_ == 1) return metrics.elidedText(text_, Qt::ElideMiddle, available);
    // Room for the lines, less a little for where wrapping breaks a line.
    int room = available * maxLines_ - metrics.averageCharWidth() * 2 * maxLines_;
    // With a width of 200, two lines and an average character of 7, the room is 400 - 28 = 372.
    QString shown = metrics.elidedText(text_, Qt::ElideMiddle, std::max(room, 1));
    // Shorten further until it fits the lines when wrapped anywhere.
    QRect bounds(0, 0, available, metrics.lineSpacing() * maxLines_);
    // Each pass gives up one average character and elides the full text again, so the result has a
    // single ellipsis. If the room runs out first, the last attempt is returned as it is.
    while (shown.size() > 1) {
        QRect needed = metrics.boundingRect(bounds, Qt::TextWrapAnywhere, shown);
        if (needed.height() <= bounds.height()) break;
        room -= metrics.averageCharWidth();
        if (room <= 0) break;
        shown = metrics.elidedText(text_, Qt::ElideMiddle, room);
    }
    return shown;
}

QSize MiddleElidedLabel::sizeHint() const {
    QFontMetrics metrics(font());
    int lines = 1;
    if (maxLines_ > 1 && width() > 0 && metrics.horizontalAdvance(text_) > width()) lines = maxLines_;
    return QSize(std::min(metrics.horizontalAdvance(text_), 420) + 2, metrics.lineSpacing() * lines);
}

int MiddleElidedLabel::heightForWidth(int width) const {
    QFontMetrics metrics(font());
    // Uses the width the layout proposes, which can differ from the current one.
    int lines = metrics.horizontalAdvance(text_) > width ? maxLines_ : 1;
    return metrics.lineSpacing() * lines;
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    QFontMetrics metrics(font());
    // Six average characters are enough, so a layout can make the label narrower than its text and
    // leave the rest to shownText.
    return QSize(metrics.averageCharWidth() * 6, metrics.lineSpacing());
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_);
    painter.setFont(font());
    QString shown = shownText();
    QFontMetrics metrics(font());
    // Text that may take more lines starts at the top, beside its row's label.
    Qt::Alignment vertical = maxLines_ > 1 ? Qt::AlignTop : Qt::AlignVCenter;
    if (metrics.horizontalAdvance(shown) <= width()) {
        painter.drawText(rect(), static_cast<int>(alignment_ | vertical) | Qt::TextSingleLine, shown);
        return;
    }
    // Breaks anywhere, as shownText does when it measures, so the lines drawn match the lines
    // counted. A path may have no spaces to break at.
    painter.drawText(rect(), static_cast<int>(alignment_ | vertical) | Qt::TextWrapAnywhere, shown);
}

}  // namespace ovenquill
