#pragma once

// The frame every sheet is laid out in: a body that scrolls once the sheet
// would grow taller than the screen it is shown on, and a footer below it,
// always in view, that holds the sheet's buttons. The screen area a sheet may
// take is the available part of its screen, less the window manager's frame.

#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include <optional>

class QDialog;
class QVBoxLayout;

namespace ovenquill {

// Room kept for the window manager's frame around a sheet.
inline constexpr QMargins sheetWindowFrame{4, 40, 4, 4};

// The largest size a sheet of the wanted size takes on an available screen
// area: each side as wanted, or as much as the area leaves inside the frame
// (never below one pixel).
QSize fittedSheetSize(QSize wanted, const QRect& available, const QMargins& frame = sheetWindowFrame);

// The available area of the screen a widget is (or will be) shown on: its
// window's screen, else the primary screen.
QRect availableScreenArea(const QWidget* widget);
// Puts another area in place of every screen's (tests that stand for a
// smaller or larger screen); nullopt gives the screens back.
void setAvailableScreenAreaOverride(std::optional<QRect> area);
std::optional<QRect> availableScreenAreaOverride();

// Where a window of `geometry` (its client area) goes so that it lies wholly
// inside the available area with its frame around it: where it is, moved by
// the least that brings it in, and against the area's top or left edge along
// a side it is too large for.
QPoint keptInsideArea(const QRect& geometry, const QRect& available, const QMargins& frame = sheetWindowFrame);

// Keeps `sheet` inside the available area of its screen: whenever it is shown
// or changes size it is moved back in, its window manager's frame included
// (or the room kept for one while the frame is not known).
void keepSheetOnScreen(QDialog* sheet);

// The body's scroll area: as tall as its content, up to what the screen
// leaves beside the footer, then it scrolls (with room for its scroll bar);
// it never scrolls sideways.
class SheetBodyScrollArea : public QScrollArea {
    Q_OBJECT
public:
    SheetBodyScrollArea(QWidget* body, QWidget* footer, QWidget* parent);
    // The tallest the body is shown on the current screen.
    int maximumBodyHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* footer_;
};

struct SheetFrame {
    SheetBodyScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
    // What the sheet shows, top to bottom.
    QVBoxLayout* column = nullptr;
    // The buttons' place, below the body.
    QVBoxLayout* footer = nullptr;
};

// Lays the frame out in `sheet` (which must not have a layout yet): the
// column padded by `margins` on every edge but the bottom, `spacing` apart,
// and the footer `spacing` below it. The sheet sizes itself to its content,
// up to the available screen area; its body's limit follows the screen and
// the footer's height whenever either changes. The body takes the sheet's
// background colour as it is when the frame is made. The sheet is kept on
// its screen as it grows (`keepSheetOnScreen`).
SheetFrame makeSheetFrame(QDialog* sheet, int spacing, int margins);

}  // namespace ovenquill
