#pragma once

// How a library project's production stage is named and drawn on the
// dashboard and the library cards.

#include "OvenquillApp/Model/RecipeLibraryEntry.h"

#include <QColor>
#include <QString>

namespace ovenquill {

// The label, symbol and tint of a stage's badge.
QString dashboardStageLabel(DashboardStage stage);
QString dashboardStageSymbol(DashboardStage stage);
QColor dashboardStageTint(DashboardStage stage);

}  // namespace ovenquill
