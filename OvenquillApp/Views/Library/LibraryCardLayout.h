#pragma once

// The layout every library card shares.

#include "OvenquillApp/Views/Shared/LibraryWidgets.h"

#include <QString>

class QGridLayout;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace ovenquill {

class ButtonBox;
class ElidedLabel;
class RecipeCardArtwork;

// The layout every library card shares: a white rounded card whose picture
// (142 high) carries a badge at the top left and the "…" menu at the top
// right, over a text block with the title and a two-line detail.
struct LibraryCardLayout {
    QVBoxLayout* column;      // the card's own column: picture, then text
    QGridLayout* overlay;     // the picture's overlay grid; row 1 stretches
    QWidget* text;            // the text block
    QVBoxLayout* textColumn;  // its column, for the rows below the detail
    ElidedLabel* title;
    LinesLabel* detail;
};
// Lays out the card around its picture; the badge is a child of the
// picture. `name` prefixes the title's and detail's object
// names ("<name>.title", "<name>.<detailName>").
LibraryCardLayout layOutLibraryCard(ButtonBox* card, RecipeCardArtwork* artwork, QWidget* badge, QMenu* menu,
                                    const QString& name, const QString& detailName, int textSpacing);

}  // namespace ovenquill
