/*
 * Builds the widget tree shared by the library cards: picture with badge and menu on top, title
 * and detail below. The caller supplies the card, picture, badge and menu, and gets back the
 * layouts and the still empty labels to fill in or extend. Qt parentage ties what is created here
 * to the card, so the returned pointers must not outlive it.
 */
#include "OvenquillApp/Views/Library/LibraryCardLayout.h"

#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"
#include "OvenquillApp/Views/Shared/BrandButton.h"
#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace ovenquill {

LibraryCardLayout layOutLibraryCard(ButtonBox* card, RecipeCardArtwork* artwork, QWidget* badge, QMenu* menu,
                                    const QString& name, const QString& detailName, int textSpacing) {
    card->setFill(Qt::white);
    card->setCornerRadius(12);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Neither the card nor the picture may have a layout yet, since Qt does not install a second
    // one on a widget.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    artwork->setFixedHeight(142);
    // One less than the card's radius of 12, matching the margin of 1 around the picture.
    artwork->setCornerRadius(11, false);
    auto* overlay = new QGridLayout(artwork);
    overlay->setContentsMargins(10, 10, 10, 10);
    ButtonBox::passClicksThrough(badge);
    overlay->addWidget(badge, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    overlay->addWidget(makeCardMenuButton(menu, artwork), 0, 1, Qt::AlignTop | Qt::AlignRight);
    // Row 1 and column 0 take the spare space, which keeps the badge and the menu button in their
    // top corners.
    overlay->setRowStretch(1, 1);
    overlay->setColumnStretch(0, 1);
    ButtonBox::passClicksThrough(artwork);
    column->addWidget(artwork);

    auto* text = new QWidget(card);
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(13, 13, 13, 13);
    textColumn->setSpacing(textSpacing);
    auto* title = new ElidedLabel(QString(), textStyleFont(TextStyle::headline), SystemColors::primaryText(), text);
    title->setObjectName(name + ".title");
    ButtonBox::passClicksThrough(title);
    textColumn->addWidget(title);
    auto* detail =
        new LinesLabel(QString(), textStyleFont(TextStyle::caption), SystemColors::secondaryText(), 2, 32, text);
    detail->setObjectName(name + "." + detailName);
    ButtonBox::passClicksThrough(detail);
    textColumn->addWidget(detail);
    column->addWidget(text);
    return {column, overlay, text, textColumn, title, detail};
}

}  // namespace ovenquill
