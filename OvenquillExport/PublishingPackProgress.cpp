/*
 * Clamps the fraction of a progress report as the report is built.
 */
#include "OvenquillExport/PublishingPackProgress.h"

#include <cmath>

namespace ovenquill {

PublishingPackProgress::PublishingPackProgress(PublishingPackStage stage, double fraction, std::string message)
    : stage(stage), message(std::move(message)) {
    // NaN fails both comparisons, so it needs its own test.
    if (std::isnan(fraction) || fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    fractionCompleted = fraction;
}

}  // namespace ovenquill
