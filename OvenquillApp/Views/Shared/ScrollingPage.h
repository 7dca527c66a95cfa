#pragma once

// The frame of a scrolling workspace page: a borderless vertical scroll area
// that fills the page, its content drawn on the workspace background, and the
// column, padded 24 points on every edge, that the page's sections go into.

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace ovenquill {

struct ScrollingPage {
    QScrollArea* scroll = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
};

// Lays the frame out in `page` (which must not have a layout yet), with
// `spacing` points between the column's items. The scroll area only ever
// scrolls vertically.
ScrollingPage makeScrollingPage(QWidget* page, int spacing);

}  // namespace ovenquill
