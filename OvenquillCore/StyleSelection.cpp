#include "OvenquillCore/StyleSelection.h"

namespace ovenquill {}  // namespace ovenquill
