#pragma once

// Named line icons in one colour, so every icon can take the tint of the
// control it sits in. The names are the symbol names the views are designed
// with ("house", "folder", "record.circle.fill"); each is an SVG drawing on a
// 24 × 24 grid in resources/symbols, compiled into the program. A name without
// a drawing of its own gets a plain circle.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

class QPainter;

namespace ovenquill {

class SymbolIcons {
public:
    // True when the name has a drawing of its own.
    static bool isKnown(const QString& name);

    // Draws the symbol to fill the square centred in the rectangle. Each
    // symbol is drawn once per name, size on the device and colour, and kept
    // in a bounded cache.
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
