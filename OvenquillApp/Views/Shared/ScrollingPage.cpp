/*
 * Nests a scroll area, a content widget and a padded column inside the page, and returns all three
 * for the caller to fill.
 */
#include "OvenquillApp/Views/Shared/ScrollingPage.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ovenquill {

ScrollingPage makeScrollingPage(QWidget* page, int spacing) {
    ScrollingPage frame;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frame.scroll = new QScrollArea(page);
    // Makes the content follow the viewport's width, down to its own minimum; this matters because
    // the horizontal bar is switched off below.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(frame.scroll);
    frame.content = new QWidget(frame.scroll);
    fillBackground(frame.content, BrasswickBrand::workspaceBackground());
    // The scroll area takes ownership of the content here.
    frame.scroll->setWidget(frame.content);
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(24, 24, 24, 24);
    frame.column->setSpacing(spacing);
    return frame;
}

}  // namespace ovenquill
