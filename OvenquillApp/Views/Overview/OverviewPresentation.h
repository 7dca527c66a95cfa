#pragma once

// What the analytics and media library pages compute from the open project:
// the four counts, and for each take its name, whether the edit uses it, and
// its context, capture and timing lines. Pure functions.

#include "OvenquillCore/Project.h"

#include <QString>

#include <array>

namespace ovenquill::overview {

// Ingredients, method steps (every section's), planned shots, recorded takes.
std::array<std::size_t, 4> analyticsCounts(const ProductionProject& project);

// A count as a plain decimal integer, without grouping ("1000").
QString plainCount(std::size_t count);

// The context's shot title, else the title of the take's shot in the plan,
// else "Recorded take".
QString takeName(const Take& take, const ProductionProject& project);

// True when an edit decision of the take's shot selects this take.
bool isPreferred(const Take& take, const ProductionProject& project);

// Recipe title · method text (else the shot purpose) · framing · orientation.
QString captureDescription(const CaptureContextSnapshot& context);

// "Notes: <notes>", or nothing when the context has no notes or empty ones.
std::optional<QString> notesLine(const CaptureContextSnapshot& context);

// Camera role (else device name) · W×H · <rate> fps · microphone, or
// "Capture details unavailable for this earlier recording".
QString technicalDescription(const Take& take);

// "<seconds, one decimal> seconds · <date> <time>" in the user's locale and
// time zone.
QString timingLine(const Take& take);

}  // namespace ovenquill::overview
