/*
 * Builds the empty state once, in the constructor, as a single centred column. The widget keeps no
 * pointers to its parts: Qt's parent ownership deletes them, and the object names are what
 * findChild can reach them by. Another message therefore needs a new widget or a lookup by those
 * names.
 */
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ovenquill {

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                                               QWidget* parent)
    : QWidget(parent) {
    // A fixed width lets the description wrap to as many lines as it needs.
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* icon = new SymbolView(symbol, SystemColors::secondaryText(), 44, this);
    icon->setFixedSize(52, 52);
    icon->setObjectName("unavailable.symbol");
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // Added to the column's own spacing of 8, so the title starts 12 pixels below the symbol's
    // box.
    column->addSpacing(4);
    auto* titleLabel =
        makePlainLabel(title, textStyleFont(TextStyle::title2, QFont::Bold), SystemColors::primaryText(), this);
    titleLabel->setObjectName("unavailable.title");
    titleLabel->setAlignment(Qt::AlignHCenter);
    // A long title wraps within the fixed width as well, instead of being cut off.
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto* detail = makePlainLabel(description, textStyleFont(TextStyle::body), SystemColors::secondaryText(), this);
    detail->setObjectName("unavailable.description");
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
}

}  // namespace ovenquill
