/*
 * Fills the shared icon table with the line drawings of the video editor, each under a symbol
 * name. registerEditorSymbols hands addSymbols to SymbolIcons, and addSymbols adds one small
 * function per name that builds its Drawing from the shape helpers of SymbolPaths. The shapes
 * share one square grid with its centre at (12, 12) and y growing downwards, and they keep to
 * about 2 to 22 on both axes, so a new symbol drawn in that range matches the others in size.
 */
#include "OvenquillApp/Views/Editor/EditorSymbols.h"

#include "OvenquillApp/Views/Shared/SymbolIcons.h"


namespace ovenquill {

namespace {

using namespace SymbolPaths;

void addSymbols() {
    // Hands over the function that makes a drawing, not the drawing. These functions capture
    // nothing, so they stay valid after addSymbols returns.
    auto add = [](const char* name, std::function<Drawing()> make) { SymbolIcons::add(name, std::move(make)); };
    add("film", [] {
        return stroked(join({rounded(4, 3, 20, 21, 2), line({{8, 3}, {8, 21}}), line({{16, 3}, {16, 21}}),
                             line({{4, 12}, {20, 12}})}));
    });
    add("film.stack", [] {
        return stroked(join({rounded(3, 8, 21, 21, 2), line({{5, 5}, {19, 5}}), line({{7, 2.5}, {17, 2.5}})}));
    });
    add("hourglass", [] {
        return stroked(join({line({{6, 3}, {18, 3}}), line({{6, 21}, {18, 21}}),
                             line({{7, 3}, {7, 6}, {12, 12}, {7, 18}, {7, 21}}),
                             line({{17, 3}, {17, 6}, {12, 12}, {17, 18}, {17, 21}})}));
    });
    add("timer", [] {
        return stroked(join({circle(12, 13.5, 8), line({{12, 13.5}, {15, 9.5}}), line({{10, 2.5}, {14, 2.5}})}));
    });
    add("crop", [] {
        return stroked(join({line({{6, 2}, {6, 18}, {22, 18}}), line({{2, 6}, {18, 6}, {18, 22}})}));
    });
    add("viewfinder", [] {
        return stroked(join({line({{3, 8}, {3, 3}, {8, 3}}), line({{16, 3}, {21, 3}, {21, 8}}),
                             line({{21, 16}, {21, 21}, {16, 21}}), line({{8, 21}, {3, 21}, {3, 16}}),
                             circle(12, 12, 3.5)}));
    });
    add("circle", [] { return stroked(circle(12, 12, 9)); });
    add("play.fill", [] { return filled(line({{7, 4}, {20, 12}, {7, 20}}, true)); });
    add("pause.fill", [] { return filled(join({rounded(6, 4, 10, 20, 1), rounded(14, 4, 18, 20, 1)})); });
    add("stop.fill", [] { return filled(rounded(5, 5, 19, 19, 2)); });
    // Mirror image of forward.frame about x = 12: each x becomes 24 - x, so the bar from 4.5 to 7
    // here runs from 17 to 19.5 there. Change both together.
    add("backward.frame", [] {
        return filled(join({line({{18, 5}, {8, 12}, {18, 19}}, true), rounded(4.5, 5, 7, 19, 0.8)}));
    });
    add("forward.frame", [] {
        return filled(join({line({{6, 5}, {16, 12}, {6, 19}}, true), rounded(17, 5, 19.5, 19, 0.8)}));
    });
    add("arrow.counterclockwise", [] {
        return stroked(join({arc(12, 12, 8, 160, -290), line({{3.2, 5.5}, {4.6, 10.5}, {9.4, 8.8}})}));
    });
    add("wand.and.rays", [] {
        return stroked(join({line({{4, 20}, {15, 9}}), line({{17, 2}, {17, 5}}), line({{22, 7}, {19, 7}}),
                             line({{20.5, 3.5}, {18.6, 5.4}}), line({{12, 4}, {13.5, 5.5}}),
                             line({{20, 12}, {18.5, 10.5}})}));
    });
    add("chevron.right.to.line", [] {
        return stroked(join({line({{7, 5}, {14, 12}, {7, 19}}), line({{19, 4}, {19, 20}})}), 2);
    });
    add("chevron.left.to.line", [] {
        return stroked(join({line({{17, 5}, {10, 12}, {17, 19}}), line({{5, 4}, {5, 20}})}), 2);
    });
    // The blades end on the rims of the handles: (7.8, 14.6) lies 1.8 across and 2.4 up from (6,
    // 17), which is the radius of 3.
    add("scissors.badge.ellipsis", [] {
        Drawing d = stroked(join({circle(6, 17, 3), circle(15, 17, 3), line({{7.8, 14.6}, {15, 3}}),
                                  line({{13.2, 14.6}, {6, 3}})}));
        d.fill = join({circle(18, 5, 1.2), circle(21, 5, 1.2)});
        return d;
    });
    add("xmark.circle.fill", [] {
        QPainterPath disc = circle(12, 12, 10);
        // subtracted works on areas and bare lines have none, so outline first turns the cross
        // into a shape that can be cut out of the disc.
        QPainterPath cross = outline(join({line({{8, 8}, {16, 16}}), line({{16, 8}, {8, 16}})}), 2.2);
        return filled(disc.subtracted(cross));
    });
    add("slider.horizontal.3", [] {
        return stroked(join({line({{3, 6}, {21, 6}}), line({{3, 12}, {21, 12}}), line({{3, 18}, {21, 18}}),
                             circle(8, 6, 2), circle(16, 12, 2), circle(10, 18, 2)}));
    });
    add("rectangle.on.rectangle", [] {
        return stroked(join({rounded(7, 3, 21, 15, 2), line({{3, 8}, {3, 21}, {16, 21}})}));
    });
    add("rectangle.on.rectangle.angled", [] {
        // An open path for the two sides that show behind the front rectangle; they meet at a
        // right angle in (15, 4.5).
        QPainterPath back;
        back.moveTo(4, 9);
        back.lineTo(15, 4.5);
        back.lineTo(19.5, 15.5);
        return stroked(join({rounded(3, 10, 17, 21, 2), back}));
    });
    add("text.line.first.and.arrowtriangle.forward", [] {
        Drawing d = stroked(join({line({{9, 6}, {21, 6}}), line({{3, 12}, {21, 12}}), line({{3, 18}, {21, 18}})}));
        d.fill = line({{2, 3}, {7, 6}, {2, 9}}, true);
        return d;
    });
}

}  // namespace

// Passes addSymbols without calling it, so SymbolIcons decides when it runs.
void registerEditorSymbols() { SymbolIcons::addGroup(addSymbols); }

}  // namespace ovenquill
