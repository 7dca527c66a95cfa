#pragma once

// The time texts and lengths the audio views print and scale to: the
// minutes-and-seconds clock, the length of the mix, the ruler's ticks and
// labels, the voice-over clock and the recorded-take menu entries.

#include "OvenquillCore/Project.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ovenquill {

// Whole seconds of a duration: the floor, 0 for a negative value or one that
// is not a number, the largest 64-bit value for anything beyond it.
int64_t wholeSeconds(double seconds);

// "%d:%02d" of the whole minutes and the remaining seconds of the floor of
// `seconds` (never negative); minutes are not folded into hours.
QString audioClock(double seconds);

// The mix length: the largest of `minimum`, the longest take and the
// furthest end of a track (start plus its trimmed length). Loops, cuts,
// fades, mute and volume do not count.
double projectAudioMixDuration(const ProductionProject& project, double minimum);

// The voice-over sheet's clock: "%02d:%02d" of the whole minutes and seconds.
QString voiceOverTimeText(double elapsedSeconds);

// One tick of the mix ruler, in the ruler's own coordinates.
struct RulerTick {
    double x = 0;
    double height = 0;
    // Even ticks carry a label at (labelX, 17); odd ones have none.
    QString label;
    double labelX = 0;
};

// The nine ticks of a ruler `width` wide standing for `duration` seconds.
std::vector<RulerTick> audioRulerTicks(double width, double duration);

// A "Use a Recorded Take" entry: the shot's title (or "Recorded take" when
// no planned shot has the take's shot id), " · ", "%.1f" seconds and " sec".
QString recordedTakeEntryTitle(const ProductionProject& project, const Take& take);
// The shot title the entry passes to the import.
QString recordedTakeShotTitle(const ProductionProject& project, const Take& take);

}  // namespace ovenquill
