/*
 * Lays out a symbol beside a title and a wrapping detail line inside a RoundedBox. The constructor
 * does all the work; the strings it stores serve the getters and are not tied to the labels
 * afterwards.
 */
#include "OvenquillApp/Views/Shared/EmptyDashboardCard.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/SymbolIcons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ovenquill {

EmptyDashboardCard::EmptyDashboardCard(const QString& icon, const QString& title, const QString& detail,
                                       QWidget* parent)
    : RoundedBox(Qt::white, BrasswickBrand::border(), 11, parent), icon_(icon), title_(title), detail_(detail) {
    setObjectName("emptyCard");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(15);
    auto* symbol = new SymbolView(icon, BrasswickBrand::orange(), 20, this);
    symbol->setFixedSize(24, 24);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    // Created without a parent; addLayout below hands it to the row.
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* titleLabel = makePlainLabel(title, textStyleFont(TextStyle::headline), SystemColors::primaryText(), this);
    titleLabel->setObjectName("emptyCard.title");
    column->addWidget(titleLabel);
    auto* detailLabel = makePlainLabel(detail, textStyleFont(TextStyle::callout), SystemColors::secondaryText(), this);
    detailLabel->setObjectName("emptyCard.detail");
    detailLabel->setWordWrap(true);
    column->addWidget(detailLabel);
    // The stretch gives the text all the width the symbol leaves, which is where the detail line
    // wraps.
    row->addLayout(column, 1);
    // The card widens with its container but does not grow taller to fill spare height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace ovenquill
