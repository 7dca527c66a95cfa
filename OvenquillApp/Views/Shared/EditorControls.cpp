/*
 * Provides styled push buttons, a cached-picture helper and sliders over decimal ranges.
 * DecimalSlider maps its range onto QSlider's whole-number positions and reports user changes
 * through edited, then editingEnded when a drag or click is over. ReframeSlider passes those
 * signals on and sends the same pair for a number typed in its field. Values set by the program
 * come in through show() and setValue(), which emit neither signal.
 */
#include "OvenquillApp/Views/Shared/EditorControls.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>

namespace ovenquill {

QPushButton* symbolButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* b = new QPushButton(SymbolIcons::icon(symbol, SystemColors::primaryText()), title, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPixmap widgetPicture(const QWidget& widget, const std::function<void(QPainter&)>& paint) {
    const qreal ratio = widget.devicePixelRatioF();
    // A widget of 100 by 30 at a ratio of 2 gets 200 by 60 device pixels. Setting the ratio before
    // the painter starts lets the paint function go on using logical coordinates.
    QPixmap picture((QSizeF(widget.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(widget.font());
    paint(painter);
    return picture;
}

void setProminent(QPushButton* b, const QString& title, const QString& symbol, const QColor& tint) {
    // HexArgb writes the alpha first, as Qt style sheets read it: #259856 at 0.4 becomes
    // #66259856.
    const QString sheet = QString(
                              "QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                              " padding: 5px 12px; font-weight: 600; }"
                              "QPushButton:disabled { background: %2; }")
                              .arg(tint.name(), withOpacity(tint, 0.4).name(QColor::HexArgb));
    // A style sheet set again repolishes the button: a transport that asks
    // for the same look on every frame changes nothing.
    if (b->text() == title && b->property("prominentSymbol").toString() == symbol && b->styleSheet() == sheet) return;
    b->setText(title);
    b->setIcon(SymbolIcons::icon(symbol, Qt::white));
    // An icon cannot be compared with a symbol's name, so the name is kept on the button for the
    // check above.
    b->setProperty("prominentSymbol", symbol);
    b->setStyleSheet(sheet);
}

QPushButton* prominentButton(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    setProminent(b, title, symbol, tint);
    return b;
}

DecimalSlider::DecimalSlider(double minimum, double maximum, double step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum), step_(step) {
    setRange(minimum, maximum);
    // QSlider emits this signal before it updates its value, so value() would still give the old
    // number here.
    connect(this, &QSlider::actionTriggered, this, [this](int) {
        // The slider position after the action; only user actions arrive here.
        emit edited(minimum_ + (maximum_ - minimum_) * sliderPosition() / std::max(1, QSlider::maximum()));
    });
    connect(this, &QSlider::sliderReleased, this, &DecimalSlider::editingEnded);
}

void DecimalSlider::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = std::max(maximum, minimum);
    // The step is a target, since the positions must divide the range evenly: 0 to 1 in steps of
    // 0.05 gives 20 positions above zero, but steps of 0.3 give 3, each a third wide. At least one
    // step is kept, so the divisions by the maximum hold even for an empty range.
    const int steps = step_ > 0 ? std::max(1, static_cast<int>(std::lround((maximum_ - minimum_) / step_))) : 10000;
    QSlider::setRange(0, steps);
    setSingleStep(1);
    setPageStep(std::max(1, steps / 10));
}

void DecimalSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || QSlider::maximum() <= QSlider::minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QPoint at = event->position().toPoint();
    QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (!handle.contains(at)) {
        // The position whose handle is centred on the click.
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const bool across = orientation() == Qt::Horizontal;
        const int length = across ? handle.width() : handle.height();
        const int start = across ? groove.x() : groove.y();
        // The handle's leading edge can travel the groove's length less its own. With a groove
        // from 0 to 199 and a handle of 20 the span is 180; a click at 100 gives an offset of 91,
        // just past the middle.
        const int span = (across ? groove.right() : groove.bottom()) - length + 1 - start;
        const int offset = (across ? at.x() : at.y()) - (length - 1) / 2 - start;
        setSliderPosition(
            QStyle::sliderValueFromPosition(QSlider::minimum(), QSlider::maximum(), offset, span, option.upsideDown));
        // This action emits actionTriggered, which the constructor's connection turns into edited,
        // even when the position did not change.
        triggerAction(QAbstractSlider::SliderMove);
        initStyleOption(&option);
        handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(at)) {
            // Clicked past the handle's reach: the move is the whole edit.
            event->accept();
            // The press never reaches QSlider here, so no sliderReleased will follow to end the
            // edit.
            emit editingEnded();
            return;
        }
    }
    // On the handle: the slider takes hold of it for a drag.
    QSlider::mousePressEvent(event);
}

void DecimalSlider::show(double v) {
    // A value arriving during a drag must not pull the handle away from the user, and a NaN cannot
    // be rounded to a position.
    if (isSliderDown() || !std::isfinite(v)) return;
    const double span = maximum_ - minimum_;
    // In a range of 1 to 3 with 10000 steps, 2.5 is three quarters of the way and gives 7500.
    const int position =
        span > 0
            ? static_cast<int>(std::lround((std::clamp(v, minimum_, maximum_) - minimum_) / span * QSlider::maximum()))
            : 0;
    // Keeps valueChanged from reporting a value set by the program as a change.
    QSignalBlocker block(this);
    setValue(position);
}

double DecimalSlider::value() const {
    // The inverse of show(), so the result lies on the step grid and can differ slightly from the
    // value shown.
    return minimum_ + (maximum_ - minimum_) * QSlider::value() / std::max(1, QSlider::maximum());
}

ReframeSlider::ReframeSlider(const QString& title, double minimum, double maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(
        makePlainLabel(title, textStyleFont(TextStyle::caption, QFont::DemiBold), SystemColors::primaryText(), this));
    top->addStretch(1);
    valueText_ = makePlainLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), this);
    top->addWidget(valueText_);
    column->addLayout(top);
    auto* bottom = new QHBoxLayout;
    slider_ = new DecimalSlider(minimum, maximum, 0, this);
    slider_->setAccessibleName(title);
    field_ = new QLineEdit(this);
    field_->setFixedWidth(64);
    field_->setPlaceholderText(title);
    field_->setAccessibleName(title + ", precise value");
    bottom->addWidget(slider_, 1);
    bottom->addWidget(field_);
    column->addLayout(bottom);
    connect(slider_, &DecimalSlider::edited, this, &ReframeSlider::edited);
    connect(slider_, &DecimalSlider::editingEnded, this, &ReframeSlider::editingEnded);
    // Emitted on Return and when the field loses focus.
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        const auto v = committedValue(field_->text(), minimum_, maximum_);
        if (!v) {
            field_->setText(QLocale().toString(value_, 'f', 2));  // keeps the last value
            return;
        }
        // value_ changes only in setValue(), so the owner must pass the accepted value back there
        // for the title row and slider to follow.
        emit edited(*v);
        emit editingEnded();
    });
}

std::optional<double> ReframeSlider::committedValue(const QString& text, double minimum, double maximum) {
    bool ok = false;
    // Reads the user's own decimal sign, matching how the field is filled: "1,5" is one and a half
    // in a German locale.
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    // For a range of 1 to 3, "7" gives 3 and "0" gives 1.
    return std::min(std::max(v, minimum), maximum);
}

void ReframeSlider::setValue(double v, const QString& text) {
    value_ = v;
    valueText_->setText(text);
    slider_->show(v);
    // Writing to a focused field would replace what the user is typing.
    if (!field_->hasFocus()) field_->setText(QLocale().toString(v, 'f', 2));
}

}  // namespace ovenquill
