/*
 * Maps a production stage to its badge's text, symbol name and colour through three independent
 * switches with no shared state. A new stage needs a case in each of them. None has a default
 * case, which lets the compiler warn about a stage left out.
 */
#include "OvenquillApp/Views/Shared/DashboardStageBadge.h"

#include "OvenquillApp/Views/Shared/BrasswickBrand.h"

namespace ovenquill {

QString dashboardStageLabel(DashboardStage stage) {
    switch (stage) {
        case DashboardStage::draft:
            return "Draft";
        case DashboardStage::readyToFilm:
            return "Ready to Film";
        case DashboardStage::filming:
            return "Filming";
        case DashboardStage::editing:
            return "Editing";
        case DashboardStage::published:
            return "Published";
    }
    // Reached only by a value outside the listed stages, such as a number cast to the enum; all
    // three functions then answer as for a draft.
    return "Draft";
}

QString dashboardStageSymbol(DashboardStage stage) {
    switch (stage) {
        case DashboardStage::draft:
            return "doc.text.fill";
        case DashboardStage::readyToFilm:
            return "video.fill";
        case DashboardStage::filming:
            return "record.circle.fill";
        case DashboardStage::editing:
            return "scissors";
        case DashboardStage::published:
            return "checkmark.seal.fill";
    }
    return "doc.text.fill";
}

QColor dashboardStageTint(DashboardStage stage) {
    switch (stage) {
        case DashboardStage::draft:
            // The platform's orange, #FF9500, not the brand's #FF5200.
            return SystemColors::orange();
        case DashboardStage::readyToFilm:
            return BrasswickBrand::green();
        case DashboardStage::filming:
            return SystemColors::pink();
        case DashboardStage::editing:
            return BrasswickBrand::purple();
        case DashboardStage::published:
            return SystemColors::teal();
    }
    return SystemColors::orange();
}

}  // namespace ovenquill
