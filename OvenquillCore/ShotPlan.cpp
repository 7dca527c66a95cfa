#include "OvenquillCore/ShotPlan.h"

// Seeding and re-sync live in ShotPlanSeeding.cpp.

namespace ovenquill {}  // namespace ovenquill
