/*
 * Defines the vector drawings behind a set of symbol names. registerStyleSymbols hands addSymbols
 * to the symbol set as one group, and addSymbols pairs each name with a function that builds its
 * drawing from a stroke path, a fill path or both. Coordinates lie within a square of 24 units
 * with y growing downwards. Views ask for a symbol by its name string, so a renamed entry has to
 * be renamed at its users as well.
 */
#include "OvenquillApp/Views/Style/StyleSymbols.h"

#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <cmath>

namespace ovenquill {

namespace {

using namespace SymbolPaths;

void addSymbols() {
    SymbolIcons::add("play.square.fill", [] {
        Drawing d;
        d.fill = rounded(3, 3, 21, 21, 4);
        // Subtracting the triangle leaves a real hole in the square, so whatever lies behind the
        // icon shows through. The other symbols that use this subtraction work the same way.
        d.fill -= line({{9.5, 7.5}, {17, 12}, {9.5, 16.5}}, true);
        return d;
    });
    SymbolIcons::add("stop.fill", [] {
        return filled(rounded(5, 5, 19, 19, 2.5));
    });
    SymbolIcons::add("arrow.counterclockwise", [] {
        return stroked(join({arc(12, 12.5, 7.5, 160, -290), line({{3.5, 6.5}, {4.6, 10.6}, {8.6, 9.4}})}));
    });
    SymbolIcons::add("arrow.triangle.2.circlepath", [] {
        Drawing d;
        // The two halves are half-turn images of each other about 12, 12: the second arc starts
        // 180 degrees after the first, and a head point x, y becomes 24 - x, 24 - y, so the tip at
        // 5, 14 matches the one at 19, 10. Change both halves together.
        d.stroke = arc(12, 12, 7.5, 20, 150);
        d.stroke.addPath(arc(12, 12, 7.5, 200, 150));
        d.fill = line({{2.5, 10.5}, {7.5, 10.5}, {5, 14}}, true);
        d.fill.addPath(line({{16.5, 13.5}, {21.5, 13.5}, {19, 10}}, true));
        return d;
    });
    SymbolIcons::add("photo", [] {
        Drawing d;
        d.stroke = rounded(3, 5, 21, 19, 2.5);
        d.stroke.addPath(line({{3.5, 17}, {9, 11.5}, {13, 15}, {16, 12.5}, {20.5, 16.5}}));
        d.fill = circle(15.5, 9, 1.6);
        return d;
    });
    SymbolIcons::add("seal", [] {
        return stroked(zigzagRing(12, 12, 24, 9, 7.2, 0));
    });
    SymbolIcons::add("rectangle.inset.filled", [] {
        Drawing d;
        d.stroke = rounded(3, 5, 21, 19, 2.5);
        // The inner rectangle keeps 3 units of distance from the frame on all four sides.
        d.fill = rounded(6, 8, 18, 16, 1.2);
        return d;
    });
    SymbolIcons::add("textformat", [] {
        return stroked(join({line({{2.5, 18}, {7.5, 6}, {12.5, 18}}), line({{4.6, 13.5}, {10.4, 13.5}}),
                             circle(17.5, 15, 3), line({{20.5, 11.5}, {20.5, 18}})}));
    });
    SymbolIcons::add("arrow.uturn.backward", [] {
        Drawing d;
        d.stroke = line({{9, 5}, {4.5, 9.5}, {9, 14}});
        // Built by hand because the bend needs a curve. Both control points lie at x = 22, but the
        // curve itself reaches only x = 20, halfway between its ends at 14, 9.5 and 14, 19.
        QPainterPath bend;
        bend.moveTo(5, 9.5);
        bend.lineTo(14, 9.5);
        bend.cubicTo(22, 9.5, 22, 19, 14, 19);
        bend.lineTo(10, 19);
        d.stroke.addPath(bend);
        return d;
    });
    // Both variants share one outline, and the name's ending picks how it is painted. The flag is
    // captured by value because the loop variable is gone when the function runs later; inside
    // this loop it also hides the helper called filled.
    for (const char* name : {"paintpalette", "paintpalette.fill"}) {
        const bool filled = QString(name).endsWith(".fill");
        SymbolIcons::add(name, [filled] {
            Drawing d;
            QPainterPath palette;
            palette.moveTo(12, 3);
            palette.cubicTo(4, 3, 2, 10, 3.5, 14);
            palette.cubicTo(5, 18, 8, 21, 12, 21);
            palette.cubicTo(15, 21, 14.5, 18, 14, 17);
            palette.cubicTo(13.5, 15.5, 15, 14, 17, 14.5);
            palette.cubicTo(21, 15.5, 22, 11, 21, 8.5);
            palette.cubicTo(19.5, 5, 16, 3, 12, 3);
            palette.closeSubpath();
            QPainterPath dots = circle(8, 9.5, 1.4);
            dots.addPath(circle(12, 7, 1.4));
            dots.addPath(circle(16.5, 9.5, 1.4));
            dots.addPath(circle(7.5, 14.5, 1.4));
            // In the filled variant the dots are holes in the solid palette; in the other they are
            // solid discs inside a stroked outline.
            if (filled) {
                d.fill = palette - dots;
            } else {
                d.stroke = palette;
                d.fill = dots;
            }
            return d;
        });
    }
    SymbolIcons::add("xmark.octagon.fill", [] {
        Drawing d;
        d.fill = line({{8.3, 3}, {15.7, 3}, {21, 8.3}, {21, 15.7}, {15.7, 21}, {8.3, 21}, {3, 15.7}, {3, 8.3}}, true);
        QPainterPath cross = line({{8.5, 8.5}, {15.5, 15.5}});
        cross.addPath(line({{15.5, 8.5}, {8.5, 15.5}}));
        // Bare lines enclose no area, so the cross is first turned into a shape 2.2 units wide;
        // only then is there something to cut out.
        d.fill -= outline(cross, 2.2);
        return d;
    });
    SymbolIcons::add("exclamationmark.triangle.fill", [] {
        Drawing d;
        d.fill = line({{12, 3}, {22, 20.5}, {2, 20.5}}, true);
        // The bar ends at y = 14.5 and the dot begins at 17.3 - 1.2 = 16.1, which leaves a gap of
        // 1.6 units between them.
        QPainterPath mark = rounded(11, 8.5, 13, 14.5, 1);
        mark.addPath(circle(12, 17.3, 1.2));
        d.fill -= mark;
        return d;
    });
    SymbolIcons::add("checkmark.circle.fill", [] {
        Drawing d;
        d.fill = circle(12, 12, 9.5);
        d.fill -= outline(line({{7.5, 12.5}, {10.5, 15.5}, {16.5, 8.5}}), 2.2);
        return d;
    });
    SymbolIcons::add("xmark.circle", [] {
        return stroked(join({circle(12, 12, 9), line({{8.8, 8.8}, {15.2, 15.2}}), line({{15.2, 8.8}, {8.8, 15.2}})}));
    });
    SymbolIcons::add("film", [] {
        Drawing d;
        d.stroke = rounded(4, 3, 20, 21, 2);
        d.stroke.addPath(line({{8, 3}, {8, 21}}));
        d.stroke.addPath(line({{16, 3}, {16, 21}}));
        d.stroke.addPath(line({{8, 12}, {16, 12}}));
        // The middle marks at y = 12 meet the divider drawn above, so together they form one line
        // across the whole strip.
        for (double y : {7.0, 12.0, 17.0}) {
            d.stroke.addPath(line({{4, y}, {8, y}}));
            d.stroke.addPath(line({{16, y}, {20, y}}));
        }
        return d;
    });
    SymbolIcons::add("globe", [] {
        Drawing d;
        d.stroke = circle(12, 12, 9);
        QPainterPath meridian;
        // The ellipse spans y = 3 to 21 and so touches the circle at its top and bottom. The lines
        // at 7.5 and 16.5 run from 4.5 to 19.5, just inside the circle, whose edge is near 4.2 and
        // 19.8 there.
        meridian.addEllipse(QRectF(8, 3, 8, 18));
        d.stroke.addPath(meridian);
        d.stroke.addPath(line({{3, 12}, {21, 12}}));
        d.stroke.addPath(line({{4.5, 7.5}, {19.5, 7.5}}));
        d.stroke.addPath(line({{4.5, 16.5}, {19.5, 16.5}}));
        return d;
    });
    SymbolIcons::add("captions.bubble", [] {
        Drawing d;
        QPainterPath bubble = rounded(3, 4, 21, 17, 3);
        bubble.addPath(line({{8, 17}, {7, 21}, {12, 17}}));
        d.stroke = bubble;
        d.stroke.addPath(line({{7, 9}, {13, 9}}));
        d.stroke.addPath(line({{15, 9}, {17, 9}}));
        d.stroke.addPath(line({{7, 12.5}, {9, 12.5}}));
        d.stroke.addPath(line({{11, 12.5}, {17, 12.5}}));
        return d;
    });
    SymbolIcons::add("doc.badge.gearshape", [] {
        // The page outline stops at 17, 11 and at 11, 21, leaving its lower right corner open for
        // the wheel centred on 17, 17.
        return stroked(join({line({{5, 3}, {13, 3}, {17, 7}, {17, 11}}), line({{11, 21}, {5, 21}, {5, 3}}),
                             circle(17, 17, 3.2), spokes(17, 17, 6, 3.2, 4.8)}));
    });
    SymbolIcons::add("shippingbox.and.arrow.backward", [] {
        return stroked(join({line({{12, 3}, {20, 7}, {20, 16}, {12, 20}, {4, 16}, {4, 7}}, true),
                             line({{4, 7}, {12, 11}, {20, 7}}), line({{12, 11}, {12, 20}})}));
    });
    SymbolIcons::add("trash", [] {
        return stroked(join({line({{4, 6.5}, {20, 6.5}}), line({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}),
                             line({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}), line({{10, 10}, {10, 17}}),
                             line({{14, 10}, {14, 17}})}));
    });
}

}  // namespace

void registerStyleSymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
