/*
 * Draws the icons of the filming screens as vector shapes and hands them to SymbolIcons, each
 * under a name. An icon is a function that builds a Drawing from a stroke path, a fill path or
 * both, in coordinates centred on about (12, 12) with y growing downwards. The camera, video
 * camera and turning arrow are built by helpers that several icons share. The one public function
 * passes the whole list to SymbolIcons as a group.
 */
#include "OvenquillApp/Views/Filming/FilmingSymbols.h"

#include "OvenquillApp/Views/Library/LibrarySymbols.h"
#include "OvenquillApp/Views/Recipes/RecipeSymbols.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <cmath>

namespace ovenquill {

namespace {

using namespace SymbolPaths;

// A camera body with a lens, outlined or filled.
Drawing cameraBody(bool filled) {
    Drawing d;
    QPainterPath body = rounded(2.5, 7, 21.5, 19.5, 2.5);
    body.addPath(rounded(8, 4.5, 16, 8, 1));
    if (filled) {
        // simplified() merges body and hump into one outline. They overlap between y 7 and 8, and
        // under QPainterPath's default odd-even rule that strip would turn into a hole. The lens
        // is then a gap 1.4 wide, between radius 3.6 and the disc of 2.2.
        d.fill = body.simplified().subtracted(circle(12, 13.2, 3.6));
        d.fill.addPath(circle(12, 13.2, 2.2));
    } else {
        d.stroke.addPath(rounded(2.5, 7, 21.5, 19.5, 2.5));
        d.stroke.addPath(line({{8.5, 7}, {9.5, 4.5}, {14.5, 4.5}, {15.5, 7}}));
        d.stroke.addPath(circle(12, 13.2, 3.4));
    }
    d.lineWidth = 1.6;
    return d;
}

// A video camera: a body and a lens cone.
QPainterPath videoCamera() {
    QPainterPath p = rounded(2, 6.5, 15.5, 17.5, 2.2);
    p.addPath(line({{15.5, 10.5}, {21.5, 7}, {21.5, 17}, {15.5, 13.5}}, true));
    // Body and cone meet along x 15.5; merging them gives one outline without a seam there.
    return p.simplified();
}

// A circle of arrow open at the top, its head on the side it turns to.
Drawing turnArrow(bool clockwise) {
    // Mirrors the angles and x about the vertical through x 12. With 1 the arc starts at 70
    // degrees and covers 290, leaving 70 open, and the head sits at x 14.7; with -1 it starts at
    // 110 and the head sits at x 9.3.
    const double side = clockwise ? 1 : -1;
    return stroked(join({arc(12, 12, 8, 90 - side * 20, side * -290),
                         arrowHead(QPointF(12 + side * 2.7, 4.5), QPointF(side * 0.9, 0.3), 2.4)}),
                   1.6);
}

void addSymbols() {
    // Brings in the recipe and library symbols as well, so a caller needs to register only this
    // group.
    registerRecipeSymbols();
    registerLibrarySymbols();

    SymbolIcons::add("camera", [] { return cameraBody(false); });
    SymbolIcons::add("camera.fill", [] { return cameraBody(true); });
    SymbolIcons::add("camera.badge.ellipsis", [] {
        Drawing d = cameraBody(false);
        for (double x : {15.0, 18.0, 21.0}) d.fill.addPath(circle(x, 21.5, 1.1));
        return d;
    });
    SymbolIcons::add("camera.shutter.button", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 9));
        d.fill.addPath(circle(12, 12, 5.5));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("video.slash", [] {
        return stroked(join({videoCamera(), line({{3, 3}, {21, 21}})}), 1.6);
    });
    SymbolIcons::add("video.slash.fill", [] {
        Drawing d;
        // The cut is 3.2 wide and the slash drawn in it 1.6, which leaves a clear gap of 0.8 on
        // either side. The cut also runs one unit further at both ends.
        d.fill = videoCamera().subtracted(outline(line({{2, 2}, {22, 22}}), 3.2));
        d.stroke.addPath(line({{3, 3}, {21, 21}}));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("grid", [] {
        Drawing d;
        d.stroke.addPath(rounded(3.5, 3.5, 20.5, 20.5, 2));
        // The box is 17 wide from 3.5, so its thirds fall at 9.17 and 14.83, rounded here.
        for (double v : {9.2, 14.8}) {
            d.stroke.addPath(line({{v, 3.5}, {v, 20.5}}));
            d.stroke.addPath(line({{3.5, v}, {20.5, v}}));
        }
        d.lineWidth = 1.4;
        return d;
    });
    SymbolIcons::add("scope", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 7.5));
        // Only the first pair names its type; the braced ones after it are converted to that type.
        for (auto [a, b] : {std::pair{QPointF(12, 1.5), QPointF(12, 7)}, {QPointF(12, 17), QPointF(12, 22.5)},
                            {QPointF(1.5, 12), QPointF(7, 12)}, {QPointF(17, 12), QPointF(22.5, 12)}}) {
            d.stroke.addPath(line({a, b}));
        }
        d.fill.addPath(circle(12, 12, 1.4));
        d.lineWidth = 1.5;
        return d;
    });
    SymbolIcons::add("rectangle.inset.filled", [] {
        Drawing d;
        d.stroke.addPath(rounded(2.5, 4.5, 21.5, 19.5, 2.5));
        d.fill.addPath(rounded(6, 8, 18, 16, 1));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("rectangle.rotate", [] {
        // The head sits where the arc ends: 150 + 60 = 210 degrees on radius 10.5 is about (2.9,
        // 17.2). Change the arc and the head must move with it.
        return stroked(join({rounded(7, 3, 17, 21, 2), arc(12, 12, 10.5, 150, 60),
                             arrowHead(QPointF(2.9, 17.2), QPointF(-0.2, 1), 1.8)}), 1.5);
    });
    SymbolIcons::add("note.text", [] {
        Drawing d;
        d.stroke.addPath(rounded(4, 3.5, 20, 20.5, 2.5));
        for (double y : {8.5, 12.0, 15.5}) d.stroke.addPath(line({{7.5, y}, {16.5, y}}));
        d.lineWidth = 1.5;
        return d;
    });
    SymbolIcons::add("rotate.right", [] {
        return stroked(join({arc(12, 13, 7.5, 170, -250), arrowHead(QPointF(17.5, 7.2), QPointF(0.8, 0.6), 2.2)}),
                       1.6);
    });
    SymbolIcons::add("arrow.counterclockwise", [] { return turnArrow(false); });
    SymbolIcons::add("arrow.clockwise", [] { return turnArrow(true); });
    SymbolIcons::add("arrow.triangle.2.circlepath", [] {
        // One arrow is the other turned half round, so the two heads' coordinates add up to 24
        // each way: 4.3 + 19.7 and 10 + 14.
        return stroked(join({arc(12, 12, 8, 20, 150), arrowHead(QPointF(4.3, 10), QPointF(-0.2, 1), 2.4),
                             arc(12, 12, 8, 200, 150), arrowHead(QPointF(19.7, 14), QPointF(0.2, -1), 2.4)}), 1.6);
    });
    SymbolIcons::add("bookmark.fill", [] {
        return filled(line({{6, 3}, {18, 3}, {18, 21}, {12, 16.5}, {6, 21}}, true));
    });
    SymbolIcons::add("gearshape.2", [] {
        Drawing d;
        for (auto [cx, cy, r] : {std::tuple{9.0, 10.0, 5.5}, std::tuple{17.0, 17.0, 3.8}}) {
            QPainterPath gear;
            // Points lie 11.25 degrees apart, two on radius r and then two at 0.78 r. Steps 0 and
            // 1 form a tip, 2 and 3 a notch, so four steps make a tooth and 32 make eight. Step 32
            // falls on step 0 again and closes the outline.
            for (int i = 0; i <= 32; ++i) {
                double a = i * M_PI / 16;
                double rr = (i / 2) % 2 == 0 ? r : r * 0.78;
                QPointF pt(cx + rr * std::cos(a), cy + rr * std::sin(a));
                // An empty QPainterPath starts its lines at (0, 0), so the first point has to be a
                // move.
                if (i == 0) gear.moveTo(pt); else gear.lineTo(pt);
            }
            d.stroke.addPath(gear);
            d.stroke.addPath(circle(cx, cy, r * 0.35));
        }
        d.lineWidth = 1.4;
        return d;
    });
    SymbolIcons::add("mic", [] {
        // The arc hangs below the capsule, and its lowest point, 10.5 + 6.5 = 17, is where the
        // stem begins.
        return stroked(join({rounded(9, 2.5, 15, 14.5, 3), arc(12, 10.5, 6.5, 180, 180), line({{12, 17}, {12, 21}}),
                             line({{8.5, 21}, {15.5, 21}})}), 1.6);
    });
    SymbolIcons::add("speaker.slash", [] {
        return stroked(join({line({{3.5, 9}, {7.5, 9}, {13, 4.5}, {13, 19.5}, {7.5, 15}, {3.5, 15}}, true),
                             line({{3, 3}, {21, 21}})}), 1.6);
    });
    SymbolIcons::add("circle.fill", [] {
        return filled(circle(12, 12, 8));
    });
    SymbolIcons::add("circle.dashed", [] {
        Drawing d;
        // Twelve dashes, one every 30 degrees: 16 drawn and 14 left open.
        for (int i = 0; i < 12; ++i) d.stroke.addPath(arc(12, 12, 8.5, i * 30.0, 16));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("lifepreserver.fill", [] {
        Drawing d;
        QPainterPath ring = circle(12, 12, 9.5).subtracted(circle(12, 12, 4.5));
        // The two bands cross in the middle, and united() makes one shape of them. Each reaches
        // 11.3 from the centre, past the ring's 9.5, so it cuts right through on both sides.
        QPainterPath cuts = outline(line({{4, 4}, {20, 20}}), 2).united(outline(line({{20, 4}, {4, 20}}), 2));
        d.fill = ring.subtracted(cuts);
        return d;
    });
    SymbolIcons::add("pin", [] {
        return stroked(join({circle(12, 8, 4.5), line({{12, 12.5}, {12, 21.5}})}), 1.6);
    });
    SymbolIcons::add("frying.pan.fill", [] {
        return filled(join({circle(10, 12, 7.5), rounded(16, 10.8, 22.5, 13.2, 1.2)}));
    });
    SymbolIcons::add("sparkles", [] {
        Drawing d;
        auto star = [](double cx, double cy, double r) {
            return line({{cx, cy - r}, {cx + r * 0.25, cy - r * 0.25}, {cx + r, cy}, {cx + r * 0.25, cy + r * 0.25},
                         {cx, cy + r}, {cx - r * 0.25, cy + r * 0.25}, {cx - r, cy}, {cx - r * 0.25, cy - r * 0.25}},
                        true);
        };
        d.fill.addPath(star(10, 13, 7.5));
        d.fill.addPath(star(18.5, 5.5, 3.5));
        return d;
    });
    SymbolIcons::add("text.bubble.fill", [] {
        Drawing d;
        QPainterPath bubble = rounded(2.5, 3.5, 21.5, 17, 4);
        bubble.addPath(line({{7, 16}, {6, 21}, {12, 16.5}}, true));
        QPainterPath lines = outline(line({{7, 8.5}, {17, 8.5}}), 1.6).united(outline(line({{7, 12}, {14, 12}}), 1.6));
        // The tail starts inside the bubble, so the two are merged before the text lines are cut
        // out as holes; an overlap left in place could come out as a hole too.
        d.fill = bubble.simplified().subtracted(lines);
        return d;
    });
    SymbolIcons::add("play.fill", [] {
        return filled(line({{7, 4}, {20, 12}, {7, 20}}, true));
    });
    SymbolIcons::add("stop.fill", [] {
        return filled(rounded(5, 5, 19, 19, 2.5));
    });
    SymbolIcons::add("record.circle", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 9));
        d.fill.addPath(circle(12, 12, 5));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("stop.circle", [] {
        Drawing d;
        d.stroke.addPath(circle(12, 12, 9));
        d.fill.addPath(rounded(8.5, 8.5, 15.5, 15.5, 1.2));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("speedometer", [] {
        Drawing d;
        d.stroke.addPath(arc(12, 14, 9, 180, -180));
        d.stroke.addPath(line({{12, 14}, {16.5, 8.5}}));
        d.fill.addPath(circle(12, 14, 1.6));
        d.lineWidth = 1.6;
        return d;
    });
    SymbolIcons::add("arrow.up.left.and.arrow.down.right", [] {
        return stroked(join({line({{4, 4}, {10, 10}}), line({{4, 10}, {4, 4}, {10, 4}}), line({{14, 14}, {20, 20}}),
                             line({{14, 20}, {20, 20}, {20, 14}})}), 1.8);
    });
    SymbolIcons::add("arrow.left.and.right.righttriangle.left.righttriangle.right", [] {
        return stroked(join({line({{11, 5}, {11, 19}, {3, 19}}, true),
                             line({{13, 5}, {13, 19}, {21, 19}}, true)}), 1.5);
    });
}

}  // namespace

void registerFilmingSymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
