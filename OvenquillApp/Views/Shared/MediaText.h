#pragma once

// Texts and bounds the editor and the style page share for times, aspects and
// transitions.

#include "OvenquillCore/ExportSettings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ovenquill::EditorText {

// Whole seconds of a number: NaN gives 0, the rest is cut toward zero and
// held inside the 64-bit range.
int64_t wholeSeconds(double seconds);
QString aspectRaw(VideoAspect aspect);  // "9:16"
// "mm:ss:ff" at 30 frames a second; negative and non-finite times show 0.
QString timecode(double seconds);
// A transition's length in seconds: 0.45 when unset, else held within 0.15–1.2.
double boundedTransitionSeconds(std::optional<double> seconds);

}  // namespace ovenquill::EditorText
