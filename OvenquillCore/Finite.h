#pragma once

// Numbers from a document, a preset or a view's arithmetic, made finite where
// they are used.

#include <cmath>

namespace ovenquill {

// `value` when it is finite, else `fallback`.
inline double finite(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }

}  // namespace ovenquill
