/*
 * Builds the recipe views' symbols as vector drawings and enters them in the shared symbol set
 * under their names. Each name is paired with a function that returns a drawing, which holds one
 * path to stroke, another to fill and a line width. Symbols made of a single stroked path go
 * through stroked(), while those that mix lines with solid parts fill in a Drawing by hand.
 * Coordinates lie between 2 and 23 around a centre near (12, 12), with y growing downward. The one
 * entry point passes the whole set on as a group.
 */
#include "OvenquillApp/Views/Recipes/RecipeSymbols.h"

#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <cmath>

namespace ovenquill {

namespace {

using namespace SymbolPaths;

// A landscape photo frame with a hill and a sun, in a box.
void photo(Drawing& d, double x0, double y0, double x1, double y1) {
    // The path is appended to whatever the drawing holds, so a caller can add a badge afterwards.
    // The line width is left to the caller.
    d.stroke.addPath(rounded(x0, y0, x1, y1, 2.5));
    double w = x1 - x0;
    double h = y1 - y0;
    // The hill's points are fractions of the box, so it scales with the frame. In the box 3, 5,
    // 21, 19 (w = 18, h = 14) the first peak is at x = 3 + 7.2 = 10.2, y = 5 + 6.3 = 11.3.
    d.stroke.addPath(line({{x0 + 0.12 * w, y1 - 0.18 * h}, {x0 + 0.4 * w, y0 + 0.45 * h}, {x0 + 0.6 * w, y0 + 0.68 * h},
                           {x0 + 0.72 * w, y0 + 0.55 * h}, {x1 - 0.1 * w, y1 - 0.18 * h}}));
    // The constant 0.4 keeps the sun visible in small frames: its radius is 1.84 at a width of 18
    // and still 1.56 at 14.5.
    d.fill.addPath(circle(x0 + 0.72 * w, y0 + 0.3 * h, 0.08 * w + 0.4));
}

void addSymbols() {
    SymbolIcons::add("circle", [] {
        return stroked(circle(12, 12, 8.5));
    });
    SymbolIcons::add("checkmark.seal", [] {
        return stroked(join({zigzagRing(12, 12, 24, 9.8, 8.3, -M_PI / 2),
                             line({{8.2, 12.3}, {10.8, 14.9}, {15.8, 9.4}})}),
                       1.6);
    });
    SymbolIcons::add("ellipsis.circle", [] {
        Drawing d;
        d.stroke = circle(12, 12, 9);
        for (double x : {8.0, 12.0, 16.0}) d.fill.addPath(circle(x, 12, 1.3));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("pencil", [] {
        // The short cross line ends on the pencil's long edges: (14, 7) on the one where x + y =
        // 21, (17, 10) on the one where x + y = 27. Moving the body means moving it too.
        return stroked(join({line({{5, 19}, {6, 15}, {16, 5}, {19, 8}, {9, 18}}, true), line({{14, 7}, {17, 10}})}));
    });
    SymbolIcons::add("trash", [] {
        return stroked(join({line({{4, 6.5}, {20, 6.5}}), line({{9, 6.5}, {9.5, 3.8}, {14.5, 3.8}, {15, 6.5}}),
                             line({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}), line({{10, 10}, {10, 17}}),
                             line({{14, 10}, {14, 17}})}), 1.6);
    });
    SymbolIcons::add("line.3.horizontal", [] {
        Drawing d;
        for (double y : {7.0, 12.0, 17.0}) d.stroke.addPath(line({{4, y}, {20, y}}));
        return d;
    });
    SymbolIcons::add("clock.arrow.circlepath", [] {
        // The arrow head sits where the arc starts: 200° on a radius of 8.5 around (12.5, 12) is
        // about (4.5, 14.9). A sweep of 330° leaves a gap of 30° beside it.
        return stroked(join({arc(12.5, 12, 8.5, 200, -330), arrowHead(QPointF(4.6, 14.9), QPointF(-0.2, 1), 2.4),
                             line({{12.5, 7.5}, {12.5, 12.5}, {15.5, 14.5}})}), 1.6);
    });
    SymbolIcons::add("checklist", [] {
        Drawing d;
        for (double y : {6.5, 12.0, 17.5}) {
            d.stroke.addPath(line({{3.5, y}, {5.2, y + 1.7}, {8, y - 1.5}}));
            d.stroke.addPath(line({{11.5, y}, {20.5, y}}));
        }
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("photo", [] {
        Drawing d;
        photo(d, 3, 5, 21, 19);
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("photo.badge.plus", [] {
        Drawing d;
        // A smaller, lower frame than in "photo" frees the top right corner for the badge.
        photo(d, 2.5, 6, 17, 18.5);
        d.stroke.addPath(line({{19.5, 2.5}, {19.5, 9.5}}));
        d.stroke.addPath(line({{16, 6}, {23, 6}}));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("photo.badge.checkmark", [] {
        Drawing d;
        // The same box as in "photo.badge.plus", so the frame stays put when the readiness sheet
        // swaps one symbol for the other.
        photo(d, 2.5, 6, 17, 18.5);
        d.stroke.addPath(line({{16, 6}, {18.5, 8.5}, {22.5, 3.5}}));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("doc.on.clipboard", [] {
        return stroked(join({rounded(5, 4.5, 19, 21, 2.5), rounded(8.5, 2.8, 15.5, 6.5, 1.5),
                             line({{8.5, 11}, {15.5, 11}}), line({{8.5, 14.5}, {15.5, 14.5}}),
                             line({{8.5, 18}, {12.5, 18}})}), 1.6);
    });
    SymbolIcons::add("viewfinder", [] {
        Drawing d;
        d.stroke.addPath(line({{3.5, 8.5}, {3.5, 3.5}, {8.5, 3.5}}));
        d.stroke.addPath(line({{15.5, 3.5}, {20.5, 3.5}, {20.5, 8.5}}));
        d.stroke.addPath(line({{20.5, 15.5}, {20.5, 20.5}, {15.5, 20.5}}));
        d.stroke.addPath(line({{8.5, 20.5}, {3.5, 20.5}, {3.5, 15.5}}));
        d.fill.addPath(circle(12, 12, 2));
        return d;
    });
    SymbolIcons::add("arrow.left.and.right", [] {
        return stroked(join({line({{3.5, 12}, {20.5, 12}}), arrowHead(QPointF(3.5, 12), QPointF(-1, 0), 3.5),
                             arrowHead(QPointF(20.5, 12), QPointF(1, 0), 3.5)}));
    });
    SymbolIcons::add("arrow.up.and.down", [] {
        // With y growing downward, (0, -1) points the first head up and (0, 1) the second one
        // down.
        return stroked(join({line({{12, 3.5}, {12, 20.5}}), arrowHead(QPointF(12, 3.5), QPointF(0, -1), 3.5),
                             arrowHead(QPointF(12, 20.5), QPointF(0, 1), 3.5)}));
    });
    SymbolIcons::add("chevron.down", [] {
        return stroked(line({{6.5, 9}, {12, 14.5}, {17.5, 9}}), 2.0);
    });
    SymbolIcons::add("arrow.up", [] {
        return stroked(join({line({{12, 4}, {12, 20}}), arrowHead(QPointF(12, 4), QPointF(0, -1), 6)}));
    });
    SymbolIcons::add("arrow.down", [] {
        return stroked(join({line({{12, 4}, {12, 20}}), arrowHead(QPointF(12, 20), QPointF(0, 1), 6)}));
    });
    SymbolIcons::add("plus.magnifyingglass", [] {
        // The handle starts about 6.8 from the lens centre, just outside its radius of 6.5, so it
        // meets the rim without entering the lens.
        return stroked(join({circle(10, 10, 6.5), line({{14.8, 14.8}, {20.5, 20.5}}), line({{10, 7}, {10, 13}}),
                             line({{7, 10}, {13, 10}})}));
    });
    SymbolIcons::add("plus.square.on.square", [] {
        // The back square is just its left and top edges, as the front one would cover the rest.
        // The plus is centred at 14.25, halfway between 8 and 20.5.
        return stroked(join({line({{4, 15}, {4, 4}, {15, 4}}), rounded(8, 8, 20.5, 20.5, 2.5),
                             line({{14.25, 11}, {14.25, 17.5}}), line({{11, 14.25}, {17.5, 14.25}})}), 1.6);
    });
    SymbolIcons::add("carrot.fill", [] {
        Drawing d;
        QPainterPath body;
        body.moveTo(16.5, 7.5);
        body.cubicTo(14, 5, 10.5, 6.5, 8.5, 9);
        body.lineTo(3, 21);
        body.lineTo(15, 15.5);
        body.cubicTo(17.5, 13.5, 19, 10, 16.5, 7.5);
        body.closeSubpath();
        // The two stripes are cut out of the filled body. A bare line has no area to subtract, so
        // outline() first turns it into a shape 1.2 wide.
        d.fill = body.subtracted(outline(line({{8, 14}, {10.5, 15.5}}), 1.2))
                     .subtracted(outline(line({{11, 10}, {13.5, 11.5}}), 1.2));
        d.stroke.addPath(line({{16.5, 7.5}, {20.5, 3}}));
        d.stroke.addPath(line({{17.5, 6.5}, {21.5, 7.5}}));
        d.stroke.addPath(line({{16.5, 6.5}, {16, 2.5}}));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("dial.medium", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 8.5));
        d.stroke.addPath(line({{12, 12}, {15.5, 8.5}}));
        d.fill.addPath(circle(12, 12, 1.6));
        // Eight dots, 45° apart on a radius of 6.2: i = 0 is at (18.2, 12), i = 1 at about (16.4,
        // 16.4). The hand points at the dot for i = 7 and stops short of it.
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            d.fill.addPath(circle(12 + 6.2 * std::cos(a), 12 + 6.2 * std::sin(a), 0.7));
        }
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("timer", [] {
        return stroked(join({circle(12, 13, 8), line({{12, 13}, {12, 8.5}}), line({{10, 2.8}, {14, 2.8}}),
                             line({{12, 2.8}, {12, 5}})}));
    });
    SymbolIcons::add("thermometer.medium", [] {
        Drawing d;
        QPainterPath tube;
        tube.moveTo(9.5, 14.5);
        tube.lineTo(9.5, 5);
        tube.arcTo(QRectF(9.5, 2.5, 5, 5), 180, -180);
        tube.lineTo(14.5, 14.5);
        // Qt measures arc angles counter-clockwise from three o'clock. The bulb runs clockwise
        // from 60° to 120°, which leaves the 60° at its top open for the tube.
        tube.arcTo(QRectF(7.5, 13, 9, 9), 60, -300);
        d.stroke.addPath(tube);
        d.fill.addPath(circle(12, 17.5, 2.4));
        d.stroke.addPath(line({{12, 16}, {12, 9.5}}));
        d.lineWidth = 1.5;
        return d;
    });
    SymbolIcons::add("frying.pan", [] {
        Drawing d;
        QPainterPath pan;
        pan.addEllipse(QRectF(2.5, 7, 13, 13));
        d.stroke.addPath(pan);
        // The handle starts about 6.2 from the pan's centre, just inside its rim at 6.5, so no gap
        // shows between them.
        d.stroke.addPath(line({{14.8, 11.2}, {21.5, 5}}));
        d.lineWidth = 1.8;
        return d;
    });
    SymbolIcons::add("doc.badge.clock", [] {
        // The page outline is left open at its lower right, where its ends stop just short of the
        // clock's circle.
        return stroked(join({line({{12, 21}, {4.5, 21}, {4.5, 3}, {12.5, 3}, {17.5, 8}, {17.5, 11}}),
                             circle(17, 17, 4.8), line({{17, 14.5}, {17, 17}, {18.8, 18.2}})}), 1.5);
    });
    SymbolIcons::add("pencil.and.list.clipboard", [] {
        return stroked(join({rounded(3.5, 4.5, 15.5, 21, 2), rounded(6.5, 2.8, 12.5, 6, 1.2),
                             line({{6.5, 10}, {12.5, 10}}), line({{6.5, 13.5}, {11, 13.5}}),
                             line({{14.5, 20}, {15, 17.5}, {20.5, 11.5}, {22, 13}, {16.5, 19}}, true)}), 1.4);
    });
}

}  // namespace

// Passes the function itself to addGroup instead of calling it. Nothing here remembers an earlier
// call, so the header's promise about repeated calls rests on addGroup.
void registerRecipeSymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
