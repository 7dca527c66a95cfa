#pragma once

// Named line icons drawn with QPainter in one colour, so every icon can take
// the tint of the control it sits in. The names are the symbol names the views
// are designed with ("house", "folder", "record.circle.fill"); a name without
// a drawing of its own gets a plain circle.

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace ovenquill {

// A symbol drawn on a 24 × 24 grid: lines stroked with a round pen, then
// shapes filled.
struct SymbolDrawing {
    QPainterPath stroke;
    QPainterPath fill;
    double lineWidth = 1.8;
};

// Path pieces the symbol drawings are made of, on their 24 × 24 grid.
namespace SymbolPaths {
using Drawing = SymbolDrawing;

QPainterPath circle(double cx, double cy, double r);
QPainterPath rounded(double x0, double y0, double x1, double y1, double r);
// Straight segments through the points, closed when asked.
QPainterPath line(std::initializer_list<QPointF> points, bool closed = false);
// The outline of a line path at a width, for cutting details out of a fill.
QPainterPath outline(const QPainterPath& path, double width);
// The paths as one.
QPainterPath join(std::initializer_list<QPainterPath> parts);
// An arc of the circle, angles in degrees counter-clockwise from 3 o'clock.
QPainterPath arc(double cx, double cy, double r, double startDegrees, double spanDegrees);
// The two strokes of an open arrow head at `tip`, pointing along the unit
// vector `direction`.
QPainterPath arrowHead(QPointF tip, QPointF direction, double size);
// A closed zigzag around the centre: `corners` corners alternating between
// the outer radius (the first) and the inner one, from `startRadians` on.
QPainterPath zigzagRing(double cx, double cy, int corners, double outerRadius, double innerRadius,
                        double startRadians);
// `count` radial strokes from `inner` to `outer`, the first at 3 o'clock.
QPainterPath spokes(double cx, double cy, int count, double inner, double outer);
// A disc with a "+" of arm length `arm` cut out of it.
QPainterPath plusDisc(double cx, double cy, double r, double arm, double width);

// A drawing of lines only, or of one filled shape only.
Drawing stroked(QPainterPath path, double lineWidth = 1.8);
Drawing filled(QPainterPath path);
}  // namespace SymbolPaths

class SymbolIcons {
public:
    using Drawing = SymbolDrawing;
    // Adds symbols of a view area; a name that has a drawing keeps it.
    static void add(const QString& name, std::function<Drawing()> make);
    // Runs the registration of a view area's symbols the first time it is
    // given; later calls do nothing.
    static void addGroup(void (*addSymbols)());

    // True when the name has a drawing of its own.
    static bool isKnown(const QString& name);

    // Draws the symbol to fill the square centred in the rectangle.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour);

    // The symbol as an icon of the given logical size (normal and disabled
    // states).
    static QIcon icon(const QString& name, const QColor& colour, int size = 16);
};

// A widget that shows one symbol in a colour, optionally on a rounded tile of
// the same colour at a low opacity. The symbol name is kept in the "symbol"
// property so that tests can find icons by name.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, const QColor& colour, int symbolSize, QWidget* parent = nullptr);

    void setSymbol(const QString& name);
    void setColour(const QColor& colour);
    // A rounded tile behind the symbol: the colour at tileOpacity, corner
    // radius in logical pixels. An opacity of 0 draws no tile.
    void setTile(double tileOpacity, double cornerRadius);

    QString symbol() const { return name_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor colour_;
    int symbolSize_;
    double tileOpacity_ = 0;
    double tileRadius_ = 0;
};

}  // namespace ovenquill
