#pragma once

// Painted building blocks of the views: a rounded box that holds other
// widgets, a one-pixel divider, and plain-text labels.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace ovenquill {

// Paints a rounded box into bounds: the fill, a leading bar clipped to the
// rounded shape, an optional overlay colour over both, then the stroke (drawn
// inside the bounds). Returns the rounded shape for further drawing.
QPainterPath paintRoundedBox(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& stroke,
                             double strokeWidth, double radius, const QColor& barColour, double barWidth,
                             const QColor& overlay = Qt::transparent);

// How a rounded box is drawn: its fill, an outline of a width, the corner
// radius and a bar along the leading edge.
struct BoxFace {
    QColor fill = Qt::transparent;
    QColor stroke = Qt::transparent;
    double strokeWidth = 1;
    double radius = 0;
    QColor barColour = Qt::transparent;
    double barWidth = 0;

    // Paints the face into bounds with paintRoundedBox.
    QPainterPath paint(QPainter& painter, const QRectF& bounds, const QColor& overlay = Qt::transparent) const;
};

// A widget of the given kind whose face is a rounded box: the box and the
// button boxes share it.
template <class Widget>
class RoundedFace : public Widget {
public:
    using Widget::Widget;

    void setFill(const QColor& fill) {
        face_.fill = fill;
        this->update();
    }
    void setStroke(const QColor& stroke, double width = 1) {
        face_.stroke = stroke;
        face_.strokeWidth = width;
        this->update();
    }
    void setCornerRadius(double radius) {
        face_.radius = radius;
        this->update();
    }
    // A bar of the given width and colour along the leading edge, clipped
    // to the rounded shape (the selected sidebar row).
    void setLeadingBar(const QColor& colour, double width) {
        face_.barColour = colour;
        face_.barWidth = width;
        this->update();
    }

    QColor fill() const { return face_.fill; }
    QColor stroke() const { return face_.stroke; }

protected:
    const BoxFace& face() const { return face_; }

private:
    BoxFace face_;
};

// A container drawn as a rounded rectangle with a fill and an optional
// outline. Its children are laid out by whatever layout is set on it.
class RoundedBox : public RoundedFace<QWidget> {
    Q_OBJECT
public:
    explicit RoundedBox(QWidget* parent = nullptr);
    RoundedBox(const QColor& fill, const QColor& stroke, double cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A horizontal line one pixel high in a colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// A label that shows its text as plain text (never as markup), in a font and
// colour. Labels that show user or imported data must be made with this.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// Sets a label's text colour.
void setLabelColour(QLabel* label, const QColor& colour);

// Fills the widget's background with a colour.
void fillBackground(QWidget* widget, const QColor& colour);

// A label that keeps one line and cuts its text with an ellipsis at the end
// when it is too narrow.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
};

}  // namespace ovenquill
