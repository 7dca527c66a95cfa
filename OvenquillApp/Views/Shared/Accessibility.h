#pragma once

// What assistive technology (a screen reader over AT-SPI) is told about the
// controls: a control takes the words of the label shown with it, a button
// that chooses a page reads as a page tab, and a container can read as what
// it is.

#include <QAccessible>

class QAbstractButton;
class QLabel;
class QWidget;

namespace ovenquill {

// Makes `label` the buddy of `control` and names the control with the
// label's text (without its mnemonic marker).
void nameAfterLabel(QWidget* control, QLabel* label);

// A widget that holds others reads with `role` (a list, one of its items, a
// group of choices) rather than as a nameless panel.
void presentWithRole(QWidget* widget, QAccessible::Role role);

// A checkable button that shows a page when pressed reads as a page tab,
// selected while it is checked, rather than as a check box.
void presentAsPageTab(QAbstractButton* button);

}  // namespace ovenquill
