/*
 * Vector drawings for named icons, built from path shapes laid out around the centre (12, 12).
 * They are added to SymbolIcons by name as functions that capture nothing and build the shape when
 * called. A Drawing keeps filled areas and stroked lines in separate paths; the sheet, the plus
 * badge and the turning arrow are shared between symbols. registerLibrarySymbols() hands the whole
 * set over as one group.
 */
#include "OvenquillApp/Views/Library/LibrarySymbols.h"

#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <cmath>

namespace ovenquill {

namespace {

using namespace SymbolPaths;

// A sheet of paper with a folded corner.
QPainterPath page() { return line({{6, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {6, 21.5}}, true); }

// A small "+" badge at the lower right, cut out of what is under it.
void plusBadge(Drawing& d, double cx, double cy) {
    // The hole is wider than the disc (6.4 against 5.2), which leaves a clear ring of 1.2 units
    // around the badge. Cutting has to come before adding, or the disc would be cut away too. Only
    // the fill is touched, so the symbols with a badge put their lines into the fill as outlines.
    d.fill = d.fill.subtracted(circle(cx, cy, 6.4));
    d.fill.addPath(plusDisc(cx, cy, 5.2, 2.6, 1.6));
}

QPainterPath box() {
    QPainterPath p = rounded(4, 9, 20, 21, 2);
    p.addPath(rounded(2.5, 4, 21.5, 9, 1.5));
    return p;
}

// An open path for stroking: up from the lower right, round the bend and left to (5.5, 8), where
// the separate head has its corner.
QPainterPath uturn() {
    QPainterPath p;
    p.moveTo(19, 19);
    p.lineTo(19, 13);
    p.cubicTo(19, 9.5, 16.5, 8, 13.5, 8);
    p.lineTo(5.5, 8);
    p.addPath(line({{9.5, 4}, {5.5, 8}, {9.5, 12}}));
    return p;
}

void addSymbols() {
    SymbolIcons::add("doc.fill", [] {
        return filled(
            outline(page(), 1.6).united(page()).subtracted(outline(line({{14, 2.5}, {14, 7.5}, {19, 7.5}}), 1.4)));
    });
    SymbolIcons::add("doc.badge.plus", [] {
        Drawing d;
        d.fill = outline(page(), 1.7).subtracted(QPainterPath());
        d.fill.addPath(outline(line({{14, 2.5}, {14, 7.5}, {19, 7.5}}), 1.5));
        plusBadge(d, 17.5, 17.5);
        return d;
    });
    SymbolIcons::add("link.badge.plus", [] {
        Drawing d;
        QPainterPath a = rounded(2.5, 8.5, 13.5, 15.5, 3.5);
        QPainterPath b = rounded(9, 3.5, 20, 10.5, 3.5);
        QTransform turn;
        // QTransform applies the last call to a point first: the links are moved so that (12, 12)
        // is the origin, turned by 35 degrees and moved back. This turns both around the centre.
        turn.translate(12, 12);
        turn.rotate(-35);
        turn.translate(-12, -12);
        d.fill = outline(turn.map(a), 1.8).united(outline(turn.map(b), 1.8));
        plusBadge(d, 17.5, 17.5);
        return d;
    });
    SymbolIcons::add("safari", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 9.5));
        d.fill.addPath(line({{15.8, 8.2}, {13.2, 13.2}, {10.8, 10.8}}, true));
        d.stroke.addPath(line({{15.8, 8.2}, {8.2, 15.8}}));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("film", [] {
        return stroked(join({rounded(3, 3.5, 21, 20.5, 2), line({{7, 3.5}, {7, 20.5}}), line({{17, 3.5}, {17, 20.5}}),
                             line({{7, 12}, {17, 12}})}));
    });
    SymbolIcons::add("film.fill", [] {
        Drawing d;
        QPainterPath strip = rounded(3, 3.5, 21, 20.5, 2.5);
        for (double y : {6.5, 10.5, 14.5}) {
            strip = strip.subtracted(rounded(4.3, y, 5.8, y + 2.2, 0.5)).subtracted(rounded(18.2, y, 19.7, y + 2.2, 0.5));
        }
        // The last pair of holes is shorter, 1.4 units against 2.2: a full one at the next step, y
        // 18.5, would end at 20.7, below the strip's edge at 20.5.
        strip = strip.subtracted(rounded(4.3, 18, 5.8, 19.4, 0.5)).subtracted(rounded(18.2, 18, 19.7, 19.4, 0.5));
        strip = strip.subtracted(rounded(8, 5.5, 16, 11.3, 1)).subtracted(rounded(8, 12.7, 16, 18.5, 1));
        d.fill = strip;
        return d;
    });
    SymbolIcons::add("star.fill", [] {
        return filled(zigzagRing(12, 12.8, 10, 10, 4.2, -M_PI / 2));
    });
    SymbolIcons::add("archivebox", [] {
        return stroked(join({box(), line({{10, 13}, {14, 13}})}));
    });
    SymbolIcons::add("archivebox.fill", [] {
        return filled(rounded(4, 9.8, 20, 21, 2)
                          .united(rounded(2.5, 3.5, 21.5, 8.4, 1.5))
                          .subtracted(outline(line({{10, 13.3}, {14, 13.3}}), 1.8)));
    });
    SymbolIcons::add("eye", [] {
        Drawing d;
        QPainterPath lid;
        lid.moveTo(2, 12);
        // A quadratic curve gets only halfway to its control point: from y 12 towards 1.5 the lid
        // peaks at 6.75, which leaves room above the pupil's top at 8.6.
        lid.quadTo(12, 1.5, 22, 12);
        lid.quadTo(12, 22.5, 2, 12);
        d.stroke = lid;
        d.fill = circle(12, 12, 3.4);
        return d;
    });
    SymbolIcons::add("arrow.uturn.backward", [] {
        return stroked(uturn(), 2);
    });
    SymbolIcons::add("arrow.uturn.backward.circle", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 9.5));
        QTransform small;
        // The arrow is shrunk around (12, 12) as a path, before it is stroked, so its lines stay
        // as thick as the circle's. Its tip moves from x 5.5 to 12 - 6.5 × 0.55 = 8.425.
        small.translate(12, 12);
        small.scale(0.55, 0.55);
        small.translate(-12, -12);
        d.stroke.addPath(small.map(uturn()));
        return d;
    });
    SymbolIcons::add("arrow.right.circle", [] {
        return stroked(join({circle(12, 12, 9.5), line({{7.5, 12}, {16, 12}}),
                             line({{12.5, 8.5}, {16, 12}, {12.5, 15.5}})}));
    });
    SymbolIcons::add("trash", [] {
        return stroked(join({line({{3.5, 6}, {20.5, 6}}), line({{9, 6}, {9.5, 3}, {14.5, 3}, {15, 6}}),
                             line({{5.5, 6}, {6.8, 21}, {17.2, 21}, {18.5, 6}}), line({{10, 10}, {10, 17}}),
                             line({{14, 10}, {14, 17}})}));
    });
    SymbolIcons::add("lock.fill", [] {
        Drawing d;
        QPainterPath shackle;
        shackle.moveTo(7.5, 11);
        shackle.lineTo(7.5, 7.5);
        shackle.cubicTo(7.5, 1.5, 16.5, 1.5, 16.5, 7.5);
        shackle.lineTo(16.5, 11);
        d.fill = outline(shackle, 2.2).united(rounded(4.5, 10, 19.5, 21.5, 2.5));
        return d;
    });
    SymbolIcons::add("carrot.fill", [] {
        Drawing d;
        d.fill = line({{4, 20}, {15.5, 8.5}, {17.5, 10.5}, {6, 22}}, true).united(circle(16.5, 9.5, 2.8));
        d.stroke.addPath(line({{17.5, 7}, {21, 3}}));
        d.stroke.addPath(line({{18, 7.5}, {22, 6.5}}));
        d.stroke.addPath(line({{17, 6.5}, {17.5, 2.5}}));
        return d;
    });
    SymbolIcons::add("folder.fill", [] {
        return filled(line({{2.5, 5.5}, {9, 5.5}, {11, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}}, true));
    });
    SymbolIcons::add("clock", [] {
        return stroked(join({circle(12, 12, 9.5), line({{12, 6.5}, {12, 12}, {15.5, 14}})}));
    });
    SymbolIcons::add("chart.bar.xaxis", [] {
        Drawing d;
        d.stroke.addPath(line({{2.5, 21}, {21.5, 21}}));
        d.fill.addPath(rounded(4.5, 12, 8, 19, 1));
        d.fill.addPath(rounded(10.3, 5, 13.7, 19, 1));
        d.fill.addPath(rounded(16, 9, 19.5, 19, 1));
        return d;
    });
    SymbolIcons::add("doc.text.magnifyingglass", [] {
        // The sheet's outline stays open from (11, 21.5) to (18, 10) to leave space for the lens.
        // The handle starts about where the circle crosses its diagonal: 15.5 + 3.5 × 0.707 =
        // 17.97.
        return stroked(join({line({{11, 21.5}, {5, 21.5}, {5, 2.5}, {13, 2.5}, {18, 7.5}, {18, 10}}),
                             line({{8, 9}, {13, 9}}), circle(15.5, 15.5, 3.5), line({{18, 18}, {21, 21}})}));
    });
}

}  // namespace

void registerLibrarySymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
