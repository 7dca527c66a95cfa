#pragma once

// What the voice-over sheet computes about a shot and draws of a recording:
// the ranges of a take that survive its trim and omitted stretches, where a
// shot begins in the finished video, the level bars and the playhead.

#include "OvenquillCore/Project.h"
#include "OvenquillPresets/Preset.h"

#include <QColor>
#include <QRectF>

#include <utility>
#include <vector>

namespace ovenquill {

// The ranges of the decision's take that play, in the take's own time and
// in time order, at timescale 600: the trim window (a negative or NaN trim-in
// counts as 0) without the omitted stretches clipped to it. A window of
// 0.001 s or less gives nothing; clipped cuts of 0.001 s or less are ignored;
// overlapping and touching cuts merge.
std::vector<std::pair<MediaTime, MediaTime>> voiceOverKeptRanges(const EditDecision& decision);

// The second at which the planned shot begins in the finished video. With a
// preset: the render plan's intro plus the length of every plan clip of a
// shot that comes before it in plan order. Without one: the kept length of
// every earlier planned shot that has an edit decision. An id that names no
// planned shot sums every shot.
double timelineStartTime(const ProductionProject& project, const VisualPreset* preset, const Uuid& shotID);

// A seek target kept within 0 … duration (NaN counts as 0 for either).
double clampedPlayhead(double seconds, double duration);

// One level bar of the voice-over timeline.
struct LevelBar {
    QRectF rect;
    bool loud = false;  // drawn red
};

// The level bars of `samples` in a W × H area: 80 samples of 0.02 when there
// are none; step max(W/n, 1.5), width max(step − 1, 1), height
// max(H·v·0.8, 2), centred on the middle line; red above 0.82.
std::vector<LevelBar> voiceOverLevelBars(const std::vector<double>& samples, double width, double height);

// The playhead line's left edge: W × playhead / max(duration, 0.1), kept
// within 0 … W (NaN counts as 0).
double voiceOverPlayheadX(double playhead, double duration, double width);

}  // namespace ovenquill
