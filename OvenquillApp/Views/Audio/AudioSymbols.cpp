/*
 * Draws the audio views' icons as vector paths and registers them by name with the shared symbol
 * set. Small helpers build the recurring shapes, and one function pairs the names with callbacks
 * that return a finished drawing. A drawing has a filled and a stroked part; shapes that must show
 * as holes are cut out of the fill beforehand. Coordinates fit a 24 by 24 square with y growing
 * downward, so a new symbol has to keep to that square to match the others.
 */
#include "OvenquillApp/Views/Audio/AudioSymbols.h"

#include "OvenquillApp/Views/Shared/SymbolIcons.h"


namespace ovenquill {

namespace {

using namespace SymbolPaths;

// Vertical level strokes between x0 and x1.
QPainterPath levels(std::initializer_list<std::pair<double, double>> bars, double mid = 12) {
    QPainterPath p;
    // A bar is centred on mid: {3, 5} with mid 12 runs from y 9.5 to 14.5 at x 3.
    for (auto [x, h] : bars) p.addPath(line({{x, mid - h / 2}, {x, mid + h / 2}}));
    return p;
}

// The head is centred on (x, y); stem and flag rise to y - 16 and reach right to x + 9, so note(8,
// 19) goes up to y 3 and right to x 17.
QPainterPath note(double x, double y) {
    QPainterPath p;
    p.addEllipse(QPointF(x, y), 3.2, 2.6);
    p.addPath(rounded(x + 1.9, y - 14, x + 3.5, y, 0.6));
    p.addPath(line({{x + 1.9, y - 14}, {x + 9, y - 16}, {x + 9, y - 12.5}, {x + 3.5, y - 10.5}}, true));
    return p;
}

// The corner radius is half the width, which rounds the ends completely. With centre 12 and scale
// 1.2 the body runs from x 8.4 to 15.6 and is 10.8 tall.
QPainterPath microphone(double cx, double top, double scale) {
    QPainterPath p = rounded(cx - 3 * scale, top, cx + 3 * scale, top + 9 * scale, 3 * scale);
    return p;
}

QPainterPath triangleRight(double x0, double y0, double x1, double y1) {
    return line({{x0, y0}, {x1, (y0 + y1) / 2}, {x0, y1}}, true);
}

// A shield with a pointed foot.
QPainterPath shield() {
    // Left open so that the curves carry on from (20, 11). They mirror each other about x 12 and
    // meet at the foot (12, 22); closing the path draws the last edge back to the top.
    QPainterPath p = line({{12, 2}, {20, 5}, {20, 11}}, false);
    p.cubicTo(20, 16.5, 16, 20, 12, 22);
    p.cubicTo(8, 20, 4, 16.5, 4, 11);
    p.lineTo(4, 5);
    p.closeSubpath();
    return p;
}

void addSymbols() {
    SymbolIcons::add("music.note", [] {
        return filled(note(8, 19));
    });
    SymbolIcons::add("music.note.list", [] {
        Drawing d;
        d.stroke = line({{2.5, 6}, {12, 6}});
        d.stroke.addPath(line({{2.5, 11}, {12, 11}}));
        d.stroke.addPath(line({{2.5, 16}, {9, 16}}));
        d.fill = note(14, 19.5);
        return d;
    });
    SymbolIcons::add("music.note.house", [] {
        Drawing d;
        d.stroke = line({{3, 11}, {12, 3.5}, {21, 11}});
        d.stroke.addPath(line({{5.5, 9.5}, {5.5, 21}, {18.5, 21}, {18.5, 9.5}}));
        d.fill = note(10.5, 18);
        // The whole note would reach y 2, above the roof's peak at 3.5, so it is clipped to the
        // space between the walls and below y 8.
        d.fill = d.fill.intersected(rounded(5.5, 8, 18.5, 20.5, 0));
        return d;
    });
    SymbolIcons::add("waveform.badge.mic", [] {
        Drawing d;
        d.stroke = levels({{3, 5}, {6.5, 11}, {10, 16}, {13.5, 8}});
        d.fill = microphone(19, 9, 0.75);
        d.stroke.addPath(line({{19, 17.5}, {19, 21}}));
        QPainterPath cup;
        cup.moveTo(15.5, 13.5);
        // A curve with both control points at 18.5 dips three quarters of the way there, to y
        // 17.25, so the stand drawn from 17.5 meets the cup's bottom.
        cup.cubicTo(15.5, 18.5, 22.5, 18.5, 22.5, 13.5);
        d.stroke.addPath(cup);
        return d;
    });
    SymbolIcons::add("waveform.badge.plus", [] {
        Drawing d;
        d.stroke = levels({{3, 5}, {6.5, 11}, {10, 16}, {13.5, 8}});
        d.fill = plusDisc(18, 17, 5, 2.5, 1.6);
        return d;
    });
    SymbolIcons::add("video.badge.waveform", [] {
        Drawing d;
        d.fill = rounded(2, 4, 14, 14, 2.5);
        d.fill.addPath(line({{15, 7.5}, {20, 4.5}, {20, 13.5}, {15, 10.5}}, true));
        // The levels are centred on y 19 to sit below the camera, which ends at y 14; the tallest
        // starts at y 16.
        d.stroke = levels({{6, 3}, {9.5, 6}, {13, 4}, {16.5, 5}}, 19);
        return d;
    });
    SymbolIcons::add("mic.fill", [] {
        Drawing d;
        d.fill = microphone(12, 2.5, 1.2);
        QPainterPath cup;
        cup.moveTo(5.5, 11);
        cup.cubicTo(5.5, 19.5, 18.5, 19.5, 18.5, 11);
        d.stroke = cup;
        d.stroke.addPath(line({{12, 17.5}, {12, 21.5}}));
        return d;
    });
    SymbolIcons::add("mic.circle.fill", [] {
        Drawing d;
        QPainterPath cup;
        cup.moveTo(7.8, 11);
        cup.cubicTo(7.8, 16.8, 16.2, 16.8, 16.2, 11);
        cup.addPath(line({{12, 15.5}, {12, 18.5}}));
        // The body, cup and stand are holes in one solid disc. The cup and stand are lines, so
        // they are first turned into an area 1.5 wide that can be subtracted.
        d.fill = circle(12, 12, 10.5)
                     .subtracted(rounded(9.6, 4.5, 14.4, 12.8, 2.4))
                     .subtracted(outline(cup, 1.5));
        return d;
    });
    SymbolIcons::add("play.fill", [] {
        return filled(triangleRight(6, 3.5, 20, 20.5));
    });
    SymbolIcons::add("pause.fill", [] {
        return filled(join({rounded(5.5, 4, 10, 20, 1.2), rounded(14, 4, 18.5, 20, 1.2)}));
    });
    // Shared by both speaker symbols, which capture it by value so that their callbacks do not
    // depend on this function's locals.
    auto speaker = [] {
        return line({{2.5, 9}, {6.5, 9}, {11.5, 4.5}, {11.5, 19.5}, {6.5, 15}, {2.5, 15}}, true);
    };
    SymbolIcons::add("speaker.wave.2.fill", [speaker] {
        Drawing d;
        d.fill = speaker();
        QPainterPath waves;
        waves.moveTo(14.5, 9);
        waves.cubicTo(16.5, 10.5, 16.5, 13.5, 14.5, 15);
        waves.moveTo(17.5, 6);
        waves.cubicTo(21.5, 9, 21.5, 15, 17.5, 18);
        d.stroke = waves;
        return d;
    });
    SymbolIcons::add("speaker.slash.fill", [speaker] {
        Drawing d;
        // The cut is 3.2 wide, more than a thinner slash stroke covers, which leaves a bare margin
        // on both sides of the slash.
        d.fill = speaker().subtracted(outline(line({{3, 3}, {21, 21}}), 3.2));
        d.stroke = line({{3, 3}, {21, 21}});
        return d;
    });
    SymbolIcons::add("checkmark.shield.fill", [] {
        return filled(shield().subtracted(outline(line({{8, 12}, {11, 15}, {16.5, 9}}), 2)));
    });
    SymbolIcons::add("shield.lefthalf.filled", [] {
        Drawing d;
        d.stroke = shield();
        // Intersecting with x 0 to 12 fills the left half, while the stroke still outlines the
        // whole shield.
        d.fill = d.stroke.intersected(rounded(0, 0, 12, 24, 0));
        return d;
    });
    SymbolIcons::add("folder.badge.plus", [] {
        Drawing d;
        // The outline stops at (19.5, 11) and the base at x 12, leaving the lower right corner
        // open for the plus disc around (18, 17).
        d.stroke = line({{2.5, 19}, {2.5, 5}, {9, 5}, {11, 7.5}, {19.5, 7.5}, {19.5, 11}});
        d.stroke.addPath(line({{2.5, 19}, {12, 19}}));
        d.fill = plusDisc(18, 17, 5, 2.5, 1.6);
        return d;
    });
    SymbolIcons::add("film.stack", [] {
        Drawing d;
        d.stroke = rounded(3, 8, 21, 21, 2);
        d.stroke.addPath(line({{5, 5}, {19, 5}}));
        d.stroke.addPath(line({{7, 2.5}, {17, 2.5}}));
        for (double x : {6.0, 18.0}) d.stroke.addPath(line({{x, 8}, {x, 21}}));
        return d;
    });
    SymbolIcons::add("arrow.clockwise", [] {
        Drawing d;
        d.stroke = arc(12, 12.5, 7.5, 100, 290);
        d.fill = line({{12, 1.5}, {17, 5}, {12, 8.5}}, true);
        return d;
    });
    SymbolIcons::add("record.circle", [] {
        Drawing d;
        d.stroke = circle(12, 12, 9.5);
        d.fill = circle(12, 12, 5.5);
        return d;
    });
    SymbolIcons::add("stop.circle.fill", [] {
        return filled(circle(12, 12, 10).subtracted(rounded(8, 8, 16, 16, 1.5)));
    });
    // One drawing for both skip directions: the angles 110 and 70 and the arrowhead's x values
    // mirror each other about the vertical axis through x 12. The digit is drawn the same way
    // round in both, so it stays readable.
    auto jump = [](bool forward) {
        Drawing d;
        d.stroke = arc(12, 12.5, 8.5, forward ? 110 : 70, forward ? -300 : 300);
        d.fill = forward ? line({{10, 1.5}, {14.5, 4.5}, {10, 7.5}}, true) : line({{14, 1.5}, {9.5, 4.5}, {14, 7.5}}, true);
        QPainterPath five;
        five.moveTo(14, 9.5);
        five.lineTo(10.2, 9.5);
        five.lineTo(9.8, 12.6);
        five.cubicTo(12.5, 11.4, 14.6, 12.6, 14.4, 14.6);
        five.cubicTo(14.2, 16.8, 11.2, 17.2, 9.8, 15.8);
        d.stroke.addPath(five);
        d.lineWidth = 1.6;
        return d;
    };
    SymbolIcons::add("gobackward.5", [jump] { return jump(false); });
    SymbolIcons::add("goforward.5", [jump] { return jump(true); });
}

}  // namespace

// Hands over the function itself; the symbol set decides when to run it.
void registerAudioSymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
