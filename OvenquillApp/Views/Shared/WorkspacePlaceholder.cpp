/*
 * Shows a symbol, the given title and the class's fixed message centred on the workspace
 * background.
 */
#include "OvenquillApp/Views/Shared/WorkspacePlaceholder.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"
#include "OvenquillApp/Views/Shared/ContentUnavailableView.h"
#include "OvenquillApp/Views/Shared/RoundedBox.h"

#include <QVBoxLayout>

namespace ovenquill {

WorkspacePlaceholder::WorkspacePlaceholder(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName("workspace.placeholder");
    fillBackground(this, BrasswickBrand::workspaceBackground());
    auto* column = new QVBoxLayout(this);
    // The equal stretches above and below keep the view in the vertical middle at any height.
    column->addStretch(1);
    column->addWidget(new ContentUnavailableView(symbol, title, message, this), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace ovenquill
