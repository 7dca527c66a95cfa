/*
 * Pure calculations with no stored state: one half works on edit times, the other turns samples
 * and a playhead into drawing geometry. The kept ranges of a take feed the start time of a shot
 * when no preset is given; with a preset the render plan supplies the lengths instead. Times and
 * levels read from the inputs pass through one finite check, so a NaN or infinite value counts as
 * 0 rather than spreading through the sums.
 */
#include "OvenquillApp/Views/Audio/VoiceOverTimeline.h"

#include "OvenquillExport/RenderPlanner.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

MediaTime at600(double seconds) { return MediaTime::fromSeconds(seconds, 600); }

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

std::vector<std::pair<MediaTime, MediaTime>> voiceOverKeptRanges(const EditDecision& decision) {
    double start = std::max(0.0, finiteOrZero(decision.trimIn.seconds()));
    // An out point before the in point collapses to an empty window, which the length test below
    // turns into no ranges.
    double end = std::max(start, finiteOrZero(decision.trimOut.seconds()));
    std::vector<std::pair<MediaTime, MediaTime>> ranges;
    if (end - start <= 0.001) return ranges;
    std::vector<std::pair<double, double>> cuts;
    if (decision.cuts) {
        for (const ClipCut& cut : *decision.cuts) {
            double from = std::max(start, finiteOrZero(cut.start.seconds()));
            double to = std::min(finiteOrZero(cut.end.seconds()), end);
            if (to - from > 0.001) cuts.emplace_back(from, to);
        }
    }
    // The sweep below needs cuts ordered by start, since it only moves forward.
    std::stable_sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double cursor = start;
    for (const auto& [from, to] : cuts) {
        if (from > cursor) ranges.emplace_back(at600(cursor), at600(from));
        // The larger end is kept so that a cut nested in an earlier one cannot move the cursor
        // back. With a window of 0 to 10 and cuts 2–5, 3–4 and 5–6, the ranges are 0–2 and 6–10.
        cursor = std::max(cursor, to);
    }
    if (end > cursor) ranges.emplace_back(at600(cursor), at600(end));
    return ranges;
}

double timelineStartTime(const ProductionProject& project, const VisualPreset* preset, const Uuid& shotID) {
    // The shots that come before the target in plan order (all of them when
    // the id names no planned shot).
    std::vector<Uuid> earlier;
    for (const Shot& shot : project.shotPlan.shots) {
        if (shot.id == shotID) break;
        earlier.push_back(shot.id);
    }
    auto isEarlier = [&](const Uuid& id) { return std::find(earlier.begin(), earlier.end(), id) != earlier.end(); };
    double sum = 0;
    if (preset) {
        // The plan is what renders: its clips are the kept ranges of the
        // shots it keeps, the ingredients shot stretched to its scroll.
        RenderPlan plan = RenderPlanner::makePlan(project, *preset);
        sum = finiteOrZero(plan.introDurationSeconds);
        for (const RenderClip& clip : plan.clips) {
            if (isEarlier(clip.shotID))
                sum += std::max(0.0, finiteOrZero(clip.trimOut.seconds() - clip.trimIn.seconds()));
        }
        return sum;
    }
    for (const Uuid& id : earlier) {
        // The first decision found for a shot is the one that counts; a shot without one adds
        // nothing.
        auto decision = std::find_if(project.editDecisions.begin(), project.editDecisions.end(),
                                     [&](const EditDecision& d) { return d.shotID == id; });
        if (decision == project.editDecisions.end()) continue;
        for (const auto& [from, to] : voiceOverKeptRanges(*decision)) sum += to.seconds() - from.seconds();
    }
    return sum;
}

double clampedPlayhead(double seconds, double duration) {
    // An infinite duration also becomes 0, which pins the playhead to the start.
    double limit = std::max(0.0, finiteOrZero(duration));
    return std::min(std::max(0.0, finiteOrZero(seconds)), limit);
}

std::vector<LevelBar> voiceOverLevelBars(const std::vector<double>& samples, double width, double height) {
    static const std::vector<double> placeholder(80, 0.02);
    const std::vector<double>& values = samples.empty() ? placeholder : samples;
    const double n = static_cast<double>(values.size());
    const double mid = height * 0.5;
    const double step = std::max(width / n, 1.5);
    // Wide steps leave a gap of 1 between bars: 80 samples across 400 give a step of 5 and bars 4
    // wide.
    const double barWidth = std::max(step - 1, 1.0);
    std::vector<LevelBar> bars;
    bars.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double v = finiteOrZero(values[i]);
        double barHeight = std::max(height * v * 0.8, 2.0);
        bars.push_back({QRectF(static_cast<double>(i) * step, mid - barHeight * 0.5, barWidth, barHeight), v > 0.82});
    }
    return bars;
}

double voiceOverPlayheadX(double playhead, double duration, double width) {
    // The floor of 0.1 avoids dividing by zero before a duration is known. At 3 of 12 seconds and
    // width 800, the line sits at 200.
    double f = finiteOrZero(playhead) / std::max(finiteOrZero(duration), 0.1);
    return width * std::clamp(finiteOrZero(f), 0.0, 1.0);
}

}  // namespace ovenquill
