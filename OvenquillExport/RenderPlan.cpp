#include "OvenquillExport/RenderPlan.h"

namespace ovenquill {}  // namespace ovenquill
