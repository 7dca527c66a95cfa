#include "OvenquillCore/ProjectHistory.h"

namespace ovenquill {}  // namespace ovenquill
