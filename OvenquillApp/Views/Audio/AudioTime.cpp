/*
 * Turns durations into the clock texts, mix length and ruler ticks the audio views show. The
 * clocks share one conversion to whole seconds, so odd values are settled there before any
 * formatting, and the ruler takes its labels from the same clock as the other texts. The functions
 * keep no state.
 */
#include "OvenquillApp/Views/Audio/AudioTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovenquill {

int64_t wholeSeconds(double seconds) {
    if (!(seconds > 0)) return 0;  // NaN too
    double floored = std::floor(seconds);
    // 2^63 is the first double beyond the 64-bit range.
    if (floored >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(floored);
}

QString audioClock(double seconds) {
    int64_t n = wholeSeconds(seconds);
    // 3725 seconds give "62:05".
    return QString::asprintf("%lld:%02lld", static_cast<long long>(n / 60), static_cast<long long>(n % 60));
}

QString voiceOverTimeText(double elapsedSeconds) {
    int64_t n = wholeSeconds(elapsedSeconds);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(n / 60), static_cast<long long>(n % 60));
}

namespace {
// A stored length that is not a number never wins a maximum.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
}  // namespace

// A track starting at 5 s, trimmed from 2 s to 8 s, ends at 11 s. A trim-out before the trim-in
// counts as length 0, and the minimum is used unfiltered, so it must be a finite number.
double projectAudioMixDuration(const ProductionProject& project, double minimum) {
    double longestTake = 0;
    for (const Take& take : project.takes) longestTake = std::max(longestTake, finiteOr(take.duration.seconds(), 0));
    double furthestEnd = 0;
    for (const ProjectAudioTrack& track : project.audioTracks) {
        double out = track.trimOut ? track.trimOut->seconds() : track.duration.seconds();
        double in = track.trimIn ? track.trimIn->seconds() : 0;
        double length = std::max(0.0, finiteOr(out - in, 0));
        furthestEnd = std::max(furthestEnd, finiteOr(track.startTime.seconds() + length, 0));
    }
    return std::max({minimum, longestTake, furthestEnd});
}

std::vector<RulerTick> audioRulerTicks(double width, double duration) {
    std::vector<RulerTick> ticks;
    for (int i = 0; i <= 8; ++i) {
        RulerTick tick;
        tick.x = width * i / 8.0;
        tick.height = i % 2 == 0 ? 15 : 8;
        if (i % 2 == 0) {
            tick.label = audioClock(duration * i / 8.0);
            // The last label would start beyond the right edge: at width 400 it moves from x 404
            // back to 358.
            tick.labelX = std::min(tick.x + 4, width - 42);
        }
        ticks.push_back(tick);
    }
    return ticks;
}

QString recordedTakeShotTitle(const ProductionProject& project, const Take& take) {
    for (const Shot& shot : project.shotPlan.shots) {
        if (shot.id == take.shotID) return QString::fromStdString(shot.title.str());
    }
    return QStringLiteral("Recorded take");
}

QString recordedTakeEntryTitle(const ProductionProject& project, const Take& take) {
    double seconds = take.duration.seconds();
    // Keeps "nan" or "inf" out of the menu text; such a take reads "0.0 sec".
    if (!std::isfinite(seconds)) seconds = 0;
    return recordedTakeShotTitle(project, take) + QString::fromUtf8(" \u00b7 ") + QString::asprintf("%.1f", seconds) +
           QStringLiteral(" sec");
}

}  // namespace ovenquill
