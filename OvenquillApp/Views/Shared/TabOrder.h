#pragma once

// The order Tab moves through a window in: the order the window shows its
// controls in, read from its layouts (a column top to bottom, a row from the
// leading edge, a grid row by row), widget inside widget. Qt's own order is
// the order the controls were made in, so that a page shown after the window
// was built, or a row added to a list, came after everything else.

#include <QList>

class QWidget;

namespace ovenquill {

// The controls under `root` that Tab stops at (shown, enabled, taking focus
// by Tab), in the order their layouts show them.
QList<QWidget*> tabStopsInLayoutOrder(QWidget* root);

// The stop after `current` (before it when not `forward`), going round at
// the ends; the first (or last) when `current` is none of them; nothing when
// there is no stop.
QWidget* nextTabStop(QWidget* root, QWidget* current, bool forward);

// Gives the next stop the focus and scrolls every scroll area it is in so
// that it shows. False when there is no stop under `root`.
bool moveFocusInLayoutOrder(QWidget* root, bool forward);

}  // namespace ovenquill
