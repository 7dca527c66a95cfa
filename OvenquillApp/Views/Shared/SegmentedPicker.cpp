/*
 * Keeps one choice among a row of buttons, and places a picker beside or below its title. The
 * current index is the source of truth: the checked states, fills, outlines and label fonts are
 * derived from it in one restyling pass, run after a change of choice or of the enabled state. A
 * click on another segment stores the index first and then tells listeners. The titled row is
 * independent of this; it compares widths on each resize and turns its box layout when the result
 * changes.
 */
#include "OvenquillApp/Views/Shared/SegmentedPicker.h"

#include "OvenquillApp/Views/Shared/Accessibility.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace ovenquill {

// No segment is chosen after construction, since current_ starts at -1; the caller sets the first
// choice.
SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& titles, QWidget* parent)
    : RoundedBox(QColor(118, 118, 128, 30), Qt::transparent, 8, parent), titles_(titles) {
    setAccessibleName(label);
    presentWithRole(this, QAccessible::Grouping);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new ButtonBox(this);
        segment->setText(titles[i]);
        segment->setAccessibleName(titles[i]);
        // Checkable and exclusive: a radio button among its siblings.
        segment->setCheckable(true);
        segment->setAutoExclusive(true);
        segment->setCornerRadius(6);
        segment->setMinimumHeight(26);
        auto* content = new QHBoxLayout(segment);
        content->setContentsMargins(10, 3, 10, 3);
        auto* text = makePlainLabel(titles[i], textStyleFont(TextStyle::body), SystemColors::primaryText(), segment);
        text->setAlignment(Qt::AlignCenter);
        // As wide as the title in the chosen segment's bolder face, so that
        // choosing a segment never changes the picker's width.
        text->setMinimumWidth(
            QFontMetrics(textStyleFont(TextStyle::body, QFont::DemiBold)).horizontalAdvance(titles[i]) + 2);
        ButtonBox::passClicksThrough(text);
        content->addWidget(text);
        // The index is captured by value, so each segment's handler keeps its own position.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            if (i == current_) {
                // A click toggles the segment: the chosen one stays checked.
                restyle();
                return;
            }
            // Stored before the signal goes out, so a listener that reads currentIndex() already
            // sees the new choice.
            setCurrentIndex(i);
            emit chosen(i);
        });
        segments_.push_back(segment);
        // Equal stretch shares any spare width evenly among the segments.
        row->addWidget(segment, 1);
    }
    restyle();
}

// Passing -1 clears the choice, leaving all segments unchecked.
void SegmentedPicker::setCurrentIndex(int index) {
    if (index == current_) return;
    current_ = index;
    restyle();
}

// Gives null for an index outside the segments, including the -1 of an empty choice.
ButtonBox* SegmentedPicker::segment(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size()) ? segments_[index] : nullptr;
}

void SegmentedPicker::changeEvent(QEvent* event) {
    // Qt also sends this event when an ancestor is enabled or disabled, so the titles fade along
    // with the surrounding form.
    if (event->type() == QEvent::EnabledChange) restyle();
    QWidget::changeEvent(event);
}

void SegmentedPicker::restyle() {
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        bool selected = i == current_;
        auto* segment = segments_[i];
        // The checked segment of an exclusive set refuses to be unchecked;
        // the picker may have none chosen.
        segment->setAutoExclusive(false);
        // setChecked() does not emit clicked, so restyling never re-enters the click handler or
        // emits `chosen`.
        segment->setChecked(selected);
        segment->setAutoExclusive(true);
        segment->setFill(selected ? QColor(Qt::white) : QColor(Qt::transparent));
        segment->setStroke(selected ? QColor(0, 0, 0, 20) : QColor(Qt::transparent));
        if (auto* text = segment->findChild<QLabel*>()) {
            // Starts from the full colour each time, so repeated passes while disabled do not fade
            // the text further.
            QColor colour = SystemColors::primaryText();
            if (!isEnabled()) colour = withOpacity(colour, 0.35);
            setLabelColour(text, colour);
            text->setFont(textStyleFont(TextStyle::body, selected ? QFont::DemiBold : QFont::Normal));
        }
    }
}

// With a title of 120, a picker of 200 and a spacing of 8, a width of 328 still fits on one line
// and 327 wraps.
bool titledPickerRowWraps(int width, int titleWidth, int pickerWidth, int spacing) {
    return width < titleWidth + spacing + pickerWidth;
}

TitledPickerRow::TitledPickerRow(QWidget* title, QWidget* picker, QWidget* parent)
    : QWidget(parent), title_(title), picker_(picker) {
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    row_->addWidget(title_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row_->addStretch(1);
    row_->addWidget(picker_, 0, Qt::AlignVCenter);
}

QSize TitledPickerRow::minimumSizeHint() const {
    // The wider of the two, not their sum: for 120 and 200 this gives 200. The side-by-side layout
    // itself would ask for 328, and the row could then never become narrow enough to wrap.
    const int width = std::max(title_->minimumSizeHint().width(), picker_->minimumSizeHint().width());
    return QSize(width, row_->minimumSize().height());
}

void TitledPickerRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both hints belong to the children and do not depend on the layout's direction, so wrapping
    // does not alter the comparison that caused it.
    setWraps(titledPickerRowWraps(event->size().width(), title_->sizeHint().width(), picker_->minimumSizeHint().width(),
                                  row_->spacing()));
}

void TitledPickerRow::setWraps(bool wraps) {
    // Runs on every resize; stopping here when nothing changed keeps the geometry update below
    // from setting off layout after layout.
    if (wraps == wraps_) return;
    wraps_ = wraps;
    row_->setDirection(wraps ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // In the vertical layout the picker needs a horizontal alignment to sit at the left, in the
    // horizontal one a vertical alignment to stay centred on the line.
    row_->setAlignment(picker_, wraps ? Qt::AlignLeft : Qt::AlignVCenter);
    // The row's height changes with its direction, so the parent's layout has to ask for it again.
    updateGeometry();
}

}  // namespace ovenquill
