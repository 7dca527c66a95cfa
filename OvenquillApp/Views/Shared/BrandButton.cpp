/*
 * Draws buttons as rounded boxes and decides when they show a focus ring. ButtonBox tracks hover
 * and focus, and paints its face from that state; BrandButton fills the box with an optional
 * symbol and a title, and recolours both through applyColours() when the content colour or the
 * enabled state changes. One event filter on the application, shared by the buttons, remembers
 * whether the keyboard or the pointer was used last. It sees a key press before the focus moves,
 * so the answer is ready when focusInEvent() asks for it.
 */
#include "OvenquillApp/Views/Shared/BrandButton.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace ovenquill {

namespace {

// Whether the user is moving the focus with the keyboard: a Tab press says
// so, a click or touch says not. Qt gives the tab reason to focus that moves
// on from a widget being hidden too, which alone must draw no ring.
class FocusModality : public QObject {
public:
    using QObject::QObject;
    // Starts off, so focus given before the first Tab press draws no ring.
    bool keyboard = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                int key = static_cast<QKeyEvent*>(event)->key();
                // Other keys leave the flag as it is: typing after a click does not count as
                // moving the focus.
                if (key == Qt::Key_Tab || key == Qt::Key_Backtab) keyboard = true;
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
                keyboard = false;
                break;
            default:
                break;
        }
        // The filter only watches. Returning true would swallow the event for the whole
        // application.
        return false;
    }
};

FocusModality* focusModality() {
    static QPointer<FocusModality> modality;
    // The application owns the filter, and the QPointer turns null when it is destroyed, so an
    // application made later gets a new one. Without an application the result is null, which
    // callers must check.
    if (!modality && QCoreApplication::instance()) {
        modality = new FocusModality(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(modality);
    }
    return modality;
}

}  // namespace

ButtonBox::ButtonBox(QWidget* parent) : RoundedFace<QAbstractButton>(parent) {
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Called for its effect: the filter has to be in place before the Tab press that first brings
    // the focus here.
    focusModality();
}

void ButtonBox::passClicksThrough(QWidget* child) { child->setAttribute(Qt::WA_TransparentForMouseEvents, true); }

QSize ButtonBox::sizeHint() const {
    // With a layout the children decide the size; the fixed size serves a box that has none.
    if (layout()) return layout()->sizeHint();
    return QSize(40, 24);
}

QSize ButtonBox::minimumSizeHint() const {
    if (layout()) return layout()->minimumSize();
    return QSize(0, 0);
}

void ButtonBox::focusInEvent(QFocusEvent* event) {
    FocusModality* modality = focusModality();
    // The reason alone is not enough. When a clicked page hides its focused widget, Qt passes the
    // focus on with the tab reason, but the click has cleared the flag, so no ring is drawn.
    keyboardFocus_ = (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) && modality &&
                     modality->keyboard;
    update();
    QAbstractButton::focusInEvent(event);
}

void ButtonBox::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

// The whole rectangle takes clicks, including the corners outside the rounded shape.
bool ButtonBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ButtonBox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ButtonBox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ButtonBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A copy, so that fading a disabled button leaves the stored fill unchanged.
    BoxFace shown = face();
    if (!isEnabled() && shown.fill.alpha() > 0) shown.fill = withOpacity(shown.fill, 0.5);
    QColor overlay = Qt::transparent;
    // Black at 12 of 255 for hover and 26 while pressed; a disabled button gets no overlay.
    if (isEnabled() && (hovered_ || isDown())) overlay = QColor(0, 0, 0, isDown() ? 26 : 12);
    QPainterPath shape = shown.paint(painter, QRectF(rect()), overlay);
    if (showsFocusRing()) {
        painter.setPen(QPen(withOpacity(BrasswickBrand::orange(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

BrandButton::BrandButton(const QString& title, const QString& symbol, Kind kind, const QColor& tint, QWidget* parent)
    : ButtonBox(parent), kind_(kind), tint_(tint) {
    setText(title);
    // Kept as a property even when empty, since symbol() reads it back from there.
    setProperty("symbol", symbol);
    setAccessibleName(title);
    row_ = new QHBoxLayout(this);
    row_->setSpacing(6);
    int padding = (kind == Kind::bordered || kind == Kind::borderedProminent) ? 12 : 4;
    row_->setContentsMargins(padding, 5, padding, 5);
    if (!symbol.isEmpty()) {
        symbolView_ = new SymbolView(symbol, tint, 14, this);
        symbolView_->setFixedSize(16, 16);
        passClicksThrough(symbolView_);
        row_->addWidget(symbolView_, 0, Qt::AlignVCenter);
    }
    titleLabel_ = makePlainLabel(title, textStyleFont(TextStyle::body, QFont::Medium), tint, this);
    passClicksThrough(titleLabel_);
    row_->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    switch (kind) {
        case Kind::plain:
        case Kind::borderless:
            setCornerRadius(6);
            break;
        case Kind::bordered:
            setFill(QColor(0, 0, 0, 14));
            setStroke(QColor(0, 0, 0, 22));
            setCornerRadius(7);
            break;
        case Kind::borderedProminent:
            setFill(tint);
            setCornerRadius(7);
            break;
    }
    // Has to come last, as it colours the label and the symbol view made above.
    applyColours();
}

QString BrandButton::title() const { return text(); }

QString BrandButton::symbol() const { return property("symbol").toString(); }

void BrandButton::setTitle(const QString& title) {
    if (title == text()) return;
    setText(title);
    setAccessibleName(title);
    titleLabel_->setText(title);
    updateGeometry();
}

void BrandButton::setSymbol(const QString& symbol) {
    // A button made without a symbol has no view to show one, so the call is ignored and symbol()
    // stays empty.
    if (!symbolView_ || symbol == this->symbol()) return;
    setProperty("symbol", symbol);
    symbolView_->setSymbol(symbol);
}

void BrandButton::setTitleFont(const QFont& font) {
    titleLabel_->setFont(font);
    updateGeometry();
}

void BrandButton::setContentColour(const QColor& colour) {
    contentColour_ = colour;
    applyColours();
}

void BrandButton::setHorizontalPadding(int padding) {
    // Only the left and right margins change; the vertical ones are read back and kept.
    auto margins = row_->contentsMargins();
    row_->setContentsMargins(padding, margins.top(), padding, margins.bottom());
}

void BrandButton::changeEvent(QEvent* event) {
    // The faded content colour depends on the enabled state, so it is worked out again here.
    if (event->type() == QEvent::EnabledChange) applyColours();
    ButtonBox::changeEvent(event);
}

void BrandButton::applyColours() {
    QColor content;
    switch (kind_) {
        case Kind::plain:
            content = SystemColors::primaryText();
            break;
        case Kind::borderless:
            content = tint_;
            break;
        case Kind::bordered:
            content = SystemColors::primaryText();
            break;
        case Kind::borderedProminent:
            content = Qt::white;
            break;
    }
    // A colour set by the caller replaces that of the kind, and fading comes after it, so a custom
    // colour is dimmed on a disabled button too.
    if (contentColour_) content = *contentColour_;
    if (!isEnabled()) content = withOpacity(content, 0.35);
    setLabelColour(titleLabel_, content);
    if (symbolView_) symbolView_->setColour(content);
}

}  // namespace ovenquill
