#pragma once

#include "OvenquillCore/Project.h"

namespace ovenquill {

// The project shown while no package is open, and the template of every new
// project: an "Untitled Recipe" with one empty method section, the seeded
// shot plan, the "Editorial Light" preset and every aspect and pack file at
// 12,000,000 bits per second. Each call makes new ids and takes the current
// time.
ProductionProject makeStarterProject();

}  // namespace ovenquill
