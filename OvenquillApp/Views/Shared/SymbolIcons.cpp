#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace ovenquill {

namespace SymbolPaths {

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath rounded(double x0, double y0, double x1, double y1, double r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), r, r);
    return p;
}

QPainterPath line(std::initializer_list<QPointF> points, bool closed) {
    QPainterPath p;
    bool first = true;
    for (const auto& pt : points) {
        if (first) p.moveTo(pt); else p.lineTo(pt);
        first = false;
    }
    if (closed) p.closeSubpath();
    return p;
}

QPainterPath outline(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath join(std::initializer_list<QPainterPath> parts) {
    QPainterPath p;
    for (const auto& part : parts) p.addPath(part);
    return p;
}

QPainterPath arc(double cx, double cy, double r, double startDegrees, double spanDegrees) {
    QPainterPath p;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    p.arcMoveTo(box, startDegrees);
    p.arcTo(box, startDegrees, spanDegrees);
    return p;
}

QPainterPath arrowHead(QPointF tip, QPointF direction, double size) {
    const QPointF normal(-direction.y(), direction.x());
    return line({tip - size * direction + size * normal, tip, tip - size * direction - size * normal});
}

QPainterPath zigzagRing(double cx, double cy, int corners, double outerRadius, double innerRadius,
                        double startRadians) {
    QPainterPath p;
    for (int i = 0; i <= corners; ++i) {
        const double a = startRadians + i * 2 * M_PI / corners;
        const double r = i % 2 == 0 ? outerRadius : innerRadius;
        const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
        if (i == 0) p.moveTo(pt); else p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

QPainterPath spokes(double cx, double cy, int count, double inner, double outer) {
    QPainterPath p;
    for (int i = 0; i < count; ++i) {
        const double a = i * 2 * M_PI / count;
        p.addPath(line({{cx + inner * std::cos(a), cy + inner * std::sin(a)},
                        {cx + outer * std::cos(a), cy + outer * std::sin(a)}}));
    }
    return p;
}

QPainterPath plusDisc(double cx, double cy, double r, double arm, double width) {
    return circle(cx, cy, r)
        .subtracted(outline(line({{cx - arm, cy}, {cx + arm, cy}}), width))
        .subtracted(outline(line({{cx, cy - arm}, {cx, cy + arm}}), width));
}

Drawing stroked(QPainterPath path, double lineWidth) {
    Drawing d;
    d.stroke = std::move(path);
    d.lineWidth = lineWidth;
    return d;
}

Drawing filled(QPainterPath path) {
    Drawing d;
    d.fill = std::move(path);
    return d;
}

}  // namespace SymbolPaths

namespace {

using namespace SymbolPaths;

using GlyphMaker = std::function<Drawing()>;

QPainterPath leaf() {
    QPainterPath p;
    p.moveTo(4.5, 19.5);
    p.cubicTo(3.5, 9, 11, 3.5, 20.5, 3.5);
    p.cubicTo(20.5, 13, 14.5, 20.5, 4.5, 19.5);
    p.closeSubpath();
    return p;
}

const std::map<QString, GlyphMaker>& glyphs() {
    static const std::map<QString, GlyphMaker> table = {
        {"house", [] {
             return stroked(join({line({{3, 11.5}, {12, 3.5}, {21, 11.5}}),
                                  line({{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}}),
                                  line({{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}})}));
         }},
        {"doc.text", [] {
             Drawing g;
             g.stroke.addPath(line({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true));
             g.stroke.addPath(line({{14, 3}, {14, 8}, {19, 8}}));
             for (double y : {12.0, 15.0, 18.0}) g.stroke.addPath(line({{9, y}, {16, y}}));
             return g;
         }},
        {"doc.text.fill", [] {
             Drawing g;
             QPainterPath page = line({{5.5, 2.5}, {14, 2.5}, {19.5, 8}, {19.5, 21.5}, {5.5, 21.5}}, true);
             QPainterPath lines;
             for (double y : {12.0, 15.0, 18.0}) lines.addPath(line({{9, y}, {16, y}}));
             lines.addPath(line({{14, 2.5}, {14, 8}, {19.5, 8}}));
             g.fill = page.subtracted(outline(lines, 1.5));
             return g;
         }},
        {"play.rectangle", [] {
             Drawing g;
             g.stroke = rounded(3, 5, 21, 19, 3);
             g.fill = line({{10, 8.8}, {10, 15.2}, {15.6, 12}}, true);
             return g;
         }},
        {"paperplane", [] {
             return stroked(join({line({{3, 11}, {21, 3}, {14, 21}, {11, 13}}, true), line({{11, 13}, {21, 3}})}));
         }},
        {"photo.on.rectangle.angled", [] {
             Drawing g;
             g.stroke.addPath(line({{6.5, 6.5}, {19.5, 3.5}, {22, 15}, {19.5, 15.6}}));
             g.stroke.addPath(rounded(2.5, 8, 17.5, 20.5, 2));
             g.stroke.addPath(line({{3.5, 18.5}, {8.5, 13.5}, {11.5, 16.5}, {13.5, 14.5}, {17, 18}}));
             g.fill = circle(13.3, 11.6, 1.4);
             return g;
         }},
        {"chart.bar", [] {
             return stroked(join({rounded(3.5, 13, 7.5, 20.5, 1), rounded(10, 8, 14, 20.5, 1),
                                  rounded(16.5, 3.5, 20.5, 20.5, 1)}));
         }},
        {"gearshape", [] {
             QPainterPath ring = circle(12, 12, 7.4).united(outline(spokes(12, 12, 8, 6.5, 9.3), 3.2));
             return filled(ring.subtracted(circle(12, 12, 3.2)));
         }},
        {"plus", [] {
             return stroked(join({line({{12, 5}, {12, 19}}), line({{5, 12}, {19, 12}})}), 2.1);
         }},
        {"square.and.arrow.down", [] {
             return stroked(join({line({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}}),
                                  line({{12, 3}, {12, 15}}), line({{8.5, 11.5}, {12, 15}, {15.5, 11.5}})}));
         }},
        {"leaf.fill", [] {
             return filled(leaf().subtracted(outline(line({{6.5, 17.5}, {15, 9}}), 1.4)));
         }},
        {"leaf", [] {
             return stroked(join({leaf(), line({{6.5, 17.5}, {15, 9}})}));
         }},
        {"magnifyingglass", [] {
             return stroked(join({circle(10.5, 10.5, 6.2), line({{15.2, 15.2}, {20.5, 20.5}})}), 2.0);
         }},
        {"folder", [] {
             return stroked(join({line({{3, 5.5}, {9, 5.5}, {11, 8}, {21, 8}, {21, 19.5}, {3, 19.5}}, true),
                                  line({{3, 10.5}, {21, 10.5}})}));
         }},
        // The settings pages' symbols.
        {"folder.badge.gearshape", [] {
             return stroked(join({line({{3, 5.5}, {9, 5.5}, {11, 8}, {21, 8}, {21, 12}}, false),
                                  line({{12.5, 19.5}, {3, 19.5}, {3, 5.5}}), circle(18, 18, 2.6),
                                  spokes(18, 18, 8, 3.6, 4.6)}));
         }},
        {"doc.badge.gearshape", [] {
             return stroked(join({line({{12, 21}, {5, 21}, {5, 3}, {13, 3}, {18, 8}, {18, 11.5}}),
                                  line({{13, 3}, {13, 8}, {18, 8}}), circle(17.5, 17.5, 2.6),
                                  spokes(17.5, 17.5, 8, 3.6, 4.6)}));
         }},
        {"xmark.circle", [] {
             return stroked(join({circle(12, 12, 9), line({{8.8, 8.8}, {15.2, 15.2}}),
                                  line({{15.2, 8.8}, {8.8, 15.2}})}));
         }},
        {"checkmark.circle.fill", [] {
             return filled(circle(12, 12, 10).subtracted(outline(line({{7.5, 12.3}, {10.6, 15.3}, {16.5, 9}}), 2.2)));
         }},
        {"envelope.fill", [] {
             return filled(rounded(2.5, 5, 21.5, 19, 2.2)
                               .subtracted(outline(line({{3.5, 6.5}, {12, 13.2}, {20.5, 6.5}}), 1.6)));
         }},
        {"shippingbox.fill", [] {
             Drawing g;
             QPainterPath box = line({{12, 2.5}, {21, 7}, {21, 17.5}, {12, 22}, {3, 17.5}, {3, 7}}, true);
             QPainterPath edges = line({{3, 7}, {12, 11.5}, {21, 7}});
             edges.addPath(line({{12, 11.5}, {12, 22}}));
             edges.addPath(line({{7.5, 4.8}, {16.5, 9.3}}));
             g.fill = box.subtracted(outline(edges, 1.4));
             return g;
         }},
        {"externaldrive.fill", [] {
             return filled(rounded(2.5, 7, 21.5, 17, 3)
                               .subtracted(circle(17.5, 12, 1.4))
                               .subtracted(outline(line({{6, 12}, {12, 12}}), 1.4)));
         }},
        {"waveform.path.ecg", [] {
             return stroked(line({{2, 12.5}, {6.5, 12.5}, {8.5, 8}, {11.5, 18}, {14.5, 4}, {16.8, 12.5}, {22, 12.5}}));
         }},
        {"fork.knife", [] {
             Drawing g;
             g.stroke.addPath(line({{8, 3}, {8, 21}}));
             QPainterPath tines;
             tines.moveTo(5, 3);
             tines.lineTo(5, 8);
             tines.quadTo(8, 11.5, 11, 8);
             tines.lineTo(11, 3);
             g.stroke.addPath(tines);
             QPainterPath knife;
             knife.moveTo(16.5, 21);
             knife.lineTo(16.5, 3);
             knife.cubicTo(20.5, 5, 20.5, 11.5, 16.5, 13.5);
             g.stroke.addPath(knife);
             return g;
         }},
        {"video.fill", [] {
             return filled(join({rounded(2, 6.5, 15.5, 17.5, 2.5),
                                 line({{16.5, 11}, {22, 7}, {22, 17}, {16.5, 13}}, true)}));
         }},
        {"video", [] {
             return stroked(join({rounded(2.5, 7, 15, 17, 2.5),
                                  line({{15, 11}, {21.5, 7.5}, {21.5, 16.5}, {15, 13}})}));
         }},
        {"record.circle.fill", [] {
             return filled(circle(12, 12, 9.8).subtracted(circle(12, 12, 6.6)).united(circle(12, 12, 4.8)));
         }},
        {"square.and.pencil", [] {
             Drawing g;
             g.stroke.addPath(line({{12.5, 4.5}, {5, 4.5}, {5, 19.5}, {20, 19.5}, {20, 12}}));
             g.stroke.addPath(line({{10, 14}, {19.5, 4.5}}));
             g.fill = line({{8.6, 15.4}, {9.3, 12.9}, {11.1, 14.7}}, true);
             g.lineWidth = 1.9;
             return g;
         }},
        {"icloud.and.arrow.up.fill", [] {
             Drawing g;
             QPainterPath cloud = circle(8, 14, 4.6)
                                      .united(circle(13, 10.5, 5.7))
                                      .united(circle(17.8, 14.3, 4.1))
                                      .united(rounded(8, 13, 17.8, 18.4, 0));
             QPainterPath arrow = line({{12.8, 17.2}, {12.8, 10.2}});
             arrow.addPath(line({{10.2, 12.8}, {12.8, 10.2}, {15.4, 12.8}}));
             g.fill = cloud.subtracted(outline(arrow, 1.6));
             return g;
         }},
        {"arrow.right", [] {
             return stroked(join({line({{4.5, 12}, {19, 12}}), line({{13, 6}, {19, 12}, {13, 18}})}), 2.0);
         }},
        {"arrow.left", [] {
             return stroked(join({line({{19.5, 12}, {5, 12}}), line({{11, 6}, {5, 12}, {11, 18}})}), 2.0);
         }},
        {"chevron.left", [] {
             return stroked(line({{15, 4.5}, {7.5, 12}, {15, 19.5}}), 2.2);
         }},
        {"chevron.right", [] {
             return stroked(line({{9, 4.5}, {16.5, 12}, {9, 19.5}}), 2.2);
         }},
        {"video.badge.plus", [] {
             return stroked(join({rounded(2, 8.5, 14, 18.5, 2.5),
                                  line({{14, 12.2}, {19.5, 9}, {19.5, 18}, {14, 14.8}}),
                                  line({{19.5, 1.5}, {19.5, 6.5}}), line({{17, 4}, {22, 4}})}));
         }},
        {"books.vertical", [] {
             return stroked(join({rounded(3, 4, 7.5, 20.5, 1), rounded(9.5, 4, 14, 20.5, 1),
                                  line({{15.3, 5}, {18.8, 4.2}, {22, 19.2}, {18.5, 20}}, true),
                                  line({{3, 7.5}, {7.5, 7.5}}), line({{9.5, 7.5}, {14, 7.5}}),
                                  line({{3, 17}, {7.5, 17}}), line({{9.5, 17}, {14, 17}})}));
         }},
        {"list.bullet.rectangle", [] {
             Drawing g;
             g.stroke.addPath(rounded(2.5, 4, 21.5, 20, 3));
             for (double y : {8.7, 12.0, 15.3}) {
                 g.fill.addPath(circle(7, y, 1.1));
                 g.stroke.addPath(line({{10, y}, {17.5, y}}));
             }
             g.lineWidth = 1.6;
             return g;
         }},
        {"list.number", [] {
             Drawing g;
             for (double y : {6.0, 12.0, 18.0}) {
                 g.fill.addPath(circle(5, y, 1.4));
                 g.stroke.addPath(line({{9.5, y}, {20, y}}));
             }
             return g;
         }},
        {"scissors", [] {
             return stroked(join({circle(6.5, 17.5, 3), circle(17.5, 17.5, 3), line({{8.4, 15.2}, {17.5, 3.5}}),
                                  line({{15.6, 15.2}, {6.5, 3.5}})}));
         }},
        {"waveform", [] {
             Drawing g;
             const double xs[] = {3.5, 7, 10.5, 14, 17.5, 21};
             const double hs[] = {4, 10, 17, 8, 13, 5};
             for (int i = 0; i < 6; ++i) g.stroke.addPath(line({{xs[i], 12 - hs[i] / 2}, {xs[i], 12 + hs[i] / 2}}));
             g.lineWidth = 2.0;
             return g;
         }},
        {"paintpalette.fill", [] {
             Drawing g;
             QPainterPath palette;
             palette.moveTo(12, 2.5);
             palette.cubicTo(4.5, 2.5, 2, 8.5, 2.5, 13);
             palette.cubicTo(3, 18.5, 8, 21.5, 12.5, 21.5);
             palette.cubicTo(15, 21.5, 15.5, 19.5, 14.5, 17.5);
             palette.cubicTo(13.5, 15.5, 15, 14, 17, 14.3);
             palette.cubicTo(19.8, 14.7, 21.7, 13.2, 21.5, 10.5);
             palette.cubicTo(21, 6, 17.5, 2.5, 12, 2.5);
             palette.closeSubpath();
             QPainterPath holes = circle(7, 11.5, 1.7).united(circle(9.5, 7, 1.7)).united(circle(14.5, 6.5, 1.7)).united(circle(7.8, 16.3, 1.7));
             g.fill = palette.subtracted(holes);
             return g;
         }},
        {"checkmark.seal.fill", [] {
             const QPainterPath seal = zigzagRing(12, 12, 24, 10.2, 8.6, -M_PI / 2);
             return filled(seal.subtracted(outline(line({{7.8, 12.3}, {10.8, 15.2}, {16.3, 9}}), 1.9)));
         }},
        {"checkmark.circle", [] {
             return stroked(join({circle(12, 12, 9), line({{8, 12.3}, {10.8, 15}, {16, 9.2}})}));
         }},
        {"checkmark.circle.fill", [] {
             return filled(circle(12, 12, 10).subtracted( outline(line({{7.8, 12.3}, {10.8, 15.2}, {16.3, 9}}), 2)));
         }},
        {"checkmark", [] {
             return stroked(line({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}), 2.2);
         }},
        {"xmark", [] {
             return stroked(join({line({{6, 6}, {18, 18}}), line({{18, 6}, {6, 18}})}), 2.1);
         }},
        {"ellipsis", [] {
             Drawing g;
             for (double x : {5.5, 12.0, 18.5}) g.fill.addPath(circle(x, 12, 1.8));
             return g;
         }},
        {"exclamationmark.triangle.fill", [] {
             Drawing g;
             QPainterPath tri = line({{12, 2.5}, {22.5, 20.5}, {1.5, 20.5}}, true);
             QPainterPath mark = outline(line({{12, 8.5}, {12, 14}}), 2.2).united(circle(12, 17.3, 1.3));
             g.fill = outline(tri, 1.5).united(tri).subtracted(mark);
             return g;
         }},
    };
    return table;
}

std::map<QString, GlyphMaker>& addedGlyphs() {
    static std::map<QString, GlyphMaker> table;
    return table;
}

const GlyphMaker* findGlyph(const QString& name) {
    if (auto it = glyphs().find(name); it != glyphs().end()) return &it->second;
    if (auto it = addedGlyphs().find(name); it != addedGlyphs().end()) return &it->second;
    return nullptr;
}

}  // namespace

void SymbolIcons::add(const QString& name, std::function<Drawing()> make) {
    if (glyphs().count(name) > 0 || addedGlyphs().count(name) > 0) return;
    addedGlyphs()[name] = std::move(make);
}

void SymbolIcons::addGroup(void (*addSymbols)()) {
    // Held while the group registers, which may add the groups it builds on.
    static std::recursive_mutex mutex;
    static std::set<void (*)()> added;
    std::lock_guard lock(mutex);
    if (!added.insert(addSymbols).second) return;
    addSymbols();
}

bool SymbolIcons::isKnown(const QString& name) { return findGlyph(name) != nullptr; }

void SymbolIcons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& colour) {
    Drawing glyph;
    if (const GlyphMaker* make = findGlyph(name)) {
        glyph = (*make)();
    } else {
        glyph.stroke = circle(12, 12, 8);
    }
    double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    if (!glyph.fill.isEmpty()) {
        painter.fillPath(glyph.fill, colour);
    }
    if (!glyph.stroke.isEmpty()) {
        QPen pen(colour, glyph.lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(glyph.stroke, pen);
    }
    painter.restore();
}

QIcon SymbolIcons::icon(const QString& name, const QColor& colour, int size) {
    QIcon icon;
    for (double scale : {1.0, 2.0}) {
        for (auto [mode, tint] : {std::pair{QIcon::Normal, colour}, std::pair{QIcon::Disabled, withOpacity(colour, 0.35)}}) {
            QPixmap pixmap(static_cast<int>(size * scale), static_cast<int>(size * scale));
            pixmap.setDevicePixelRatio(scale);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            paint(painter, QRectF(0, 0, size, size), name, tint);
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

SymbolView::SymbolView(const QString& name, const QColor& colour, int symbolSize, QWidget* parent)
    : QWidget(parent), name_(name), colour_(colour), symbolSize_(symbolSize) {
    setProperty("symbol", name);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(symbolSize, symbolSize);
}

void SymbolView::setSymbol(const QString& name) {
    if (name == name_) return;
    name_ = name;
    setProperty("symbol", name);
    update();
}

void SymbolView::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void SymbolView::setTile(double tileOpacity, double cornerRadius) {
    tileOpacity_ = tileOpacity;
    tileRadius_ = cornerRadius;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor colour = isEnabled() ? colour_ : withOpacity(colour_, 0.35);
    if (tileOpacity_ > 0) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), tileRadius_, tileRadius_);
        painter.fillPath(tile, withOpacity(colour_, tileOpacity_));
    }
    QRectF area(0, 0, symbolSize_, symbolSize_);
    area.moveCenter(QRectF(rect()).center());
    SymbolIcons::paint(painter, area, name_, colour);
}

}  // namespace ovenquill
