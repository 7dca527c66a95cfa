// Timeline slots, clip edits, take choice and transitions.

#include "OvenquillApp/Model/TimelineActions.h"

#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ovenquill {

namespace {

// Puts the points of trims and cuts on one common timescale, the one fullLengthClip also uses for
// its start.
MediaTime at600(double seconds) { return MediaTime::fromSeconds(seconds, MediaTime::defaultTimescale); }

// An absent value passes, since it means "keep what is stored". A NaN has to be stopped here
// because the min and max calls that follow give no useful bound for it.
bool finite(std::optional<double> value) { return !value || std::isfinite(*value); }

}  // namespace

// The index holds only while editDecisions keeps its order and size. Callers look it up afresh on
// each call and use it inside mutateProject on the project handed to them there.
std::optional<std::size_t> TimelineActions::clipIndex(const Uuid& shotID) const {
    const auto& decisions = model_.session().project().editDecisions;
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        if (decisions[i].shotID == shotID) return i;
    }
    return std::nullopt;
}

// The pointer leads into the session's project, so callers copy what they need from the shot
// before they change the project.
const Shot* TimelineActions::planShot(const Uuid& shotID) const {
    for (const Shot& shot : model_.session().project().shotPlan.shots) {
        if (shot.id == shotID) return &shot;
    }
    return nullptr;
}

// --- Slots -----------------------------------------------------------------------

void TimelineActions::addShotToTimeline(const Uuid& shotID) {
    const Shot* shot = planShot(shotID);
    if (!shot) return;
    std::string title = shot->title.str();
    ProjectSession& session = model_.session();
    const auto& timeline = session.project().timelineSlotShotIDs;
    // A shot has one slot at most, so one already on the timeline is not added again; the save
    // below runs in both cases.
    if (std::find(timeline.begin(), timeline.end(), shotID) == timeline.end()) {
        session.mutateProject([&](ProductionProject& project) { project.timelineSlotShotIDs.push_back(shotID); });
    }
    // The status is shown only after a successful save, so it does not announce a slot that failed
    // to reach the package.
    if (session.save(false)) {
        model_.showStatus("Added a recording slot for " + title + ". Import a clip or record it when ready.");
    }
}

Uuid TimelineActions::addTimelineRecordingSlot() {
    ProjectSession& session = model_.session();
    int64_t n = 0;
    // The number is a count of custom shots whose title still begins this way, plus one: with two
    // of them the new title is "Recording Slot 3". The title is only a label; the slot refers to
    // the shot by id.
    for (const Shot& shot : session.project().shotPlan.shots) {
        if (shot.purpose == ShotPurpose::custom && shot.title.str().starts_with("Recording Slot")) ++n;
    }
    Shot shot = FilmingActions::newCustomShot();
    shot.title = "Recording Slot " + std::to_string(n + 1);
    shot.prompt = "Import or record a clip for this timeline slot.";
    // Shot and slot go in with one mutation, so the timeline does not name a shot that the plan
    // lacks.
    session.mutateProject([&](ProductionProject& project) {
        project.shotPlan.shots.push_back(shot);
        project.timelineSlotShotIDs.push_back(shot.id);
    });
    if (session.save(false)) {
        model_.showStatus("Added " + shot.title.str() + ". Import a clip or refine it in the Filming Plan.");
    }
    // Returned even when the save failed, because the shot is already part of the open project.
    return shot.id;
}

void TimelineActions::removeShotFromTimeline(const Uuid& shotID) {
    const Shot* shot = planShot(shotID);
    if (!shot) return;
    std::string title = shot->title.str();
    ProjectSession& session = model_.session();
    const auto& timeline = session.project().timelineSlotShotIDs;
    // A shot may have a slot without a clip, or a clip without a slot; either is enough to go on.
    // With neither there is nothing to remove, so neither a change nor a save is made.
    if (!clipIndex(shotID) && std::find(timeline.begin(), timeline.end(), shotID) == timeline.end()) return;
    session.mutateProject([&](ProductionProject& project) {
        std::erase_if(project.editDecisions, [&](const EditDecision& d) { return d.shotID == shotID; });
        std::erase(project.timelineSlotShotIDs, shotID);
    });
    if (session.save(false)) {
        model_.showStatus("Removed " + title + " from the edit. Its recordings and filming-plan setup are unchanged.");
    }
}

// --- Clip edits ------------------------------------------------------------------------

void TimelineActions::setTrim(const Uuid& shotID, std::optional<double> trimIn, std::optional<double> trimOut) {
    if (!finite(trimIn) || !finite(trimOut)) return;
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    ProjectSession& session = model_.session();
    const ProductionProject& project = session.project();
    const EditDecision& clip = project.editDecisions[*index];
    auto take = std::find_if(project.takes.begin(), project.takes.end(),
                             [&](const Take& t) { return t.id == clip.selectedTakeID; });
    // The take's duration is the upper bound for both points, so a clip whose take is gone, or has
    // no usable length, cannot be trimmed.
    if (take == project.takes.end()) return;
    double duration = take->duration.seconds();
    if (!std::isfinite(duration) || duration <= 0) return;
    // A hand-edited document may hold a trim outside the take, or an in point
    // after the out point: the stored points are first brought inside it.
    double currentIn = std::clamp(clip.trimIn.seconds(), 0.0, duration);
    double currentOut = std::clamp(clip.trimOut.seconds(), currentIn, duration);
    // std::clamp pulls an infinite value to a bound but lets a NaN through, since its comparisons
    // with NaN are false. The whole take then serves as the starting trim.
    if (!std::isfinite(currentIn) || !std::isfinite(currentOut)) {
        currentIn = 0;
        currentOut = duration;
    }
    // The in point is held at least minimumClipSeconds before the current out point, even when a
    // new out point is passed too. In a 10 s take trimmed from 2 to 8, asking for an in point of 9
    // gives 7.95 and leaves the out point at 8.
    double newIn = std::max(0.0, std::min(trimIn.value_or(currentIn), currentOut - minimumClipSeconds));
    // The out point follows the new in point: with a stored trim of 2 to 8, a request for 5 and 3
    // gives 5 and 5.05. The duration is applied last and wins, so a take shorter than
    // minimumClipSeconds keeps its full range from 0 to its end.
    double newOut = std::min(std::max(trimOut.value_or(currentOut), newIn + minimumClipSeconds), duration);
    MediaTime in = at600(newIn);
    MediaTime out = at600(newOut);
    std::size_t i = *index;
    // Two separate mutations: between them the new in point stands beside the old out point, which
    // is the one it was bounded by. Nothing is saved here; markTrim adds the save.
    session.mutateProject([&](ProductionProject& p) { p.editDecisions[i].trimIn = in; });
    session.mutateProject([&](ProductionProject& p) { p.editDecisions[i].trimOut = out; });
}

void TimelineActions::markTrim(const Uuid& shotID, std::optional<double> trimIn, std::optional<double> trimOut) {
    setTrim(shotID, trimIn, trimOut);
    model_.session().save(false);
}

void TimelineActions::addCut(const Uuid& shotID, double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    ProjectSession& session = model_.session();
    const EditDecision& clip = session.project().editDecisions[*index];
    // The two ends may come in either order and are cut down to the trimmed range. With a trim of
    // 2 to 8, start 9 and end 5 give a cut from 5 to 8.
    double from = std::max(std::min(start, end), clip.trimIn.seconds());
    double to = std::min(std::max(start, end), clip.trimOut.seconds());
    // Also catches a range wholly outside the trim, where the length turns negative: 8.5 to 9
    // against an out point of 8 gives from 8.5 and to 8.
    if (to - from < minimumClipSeconds) return;
    ClipCut cut{Uuid::random(), at600(from), at600(to)};
    std::size_t i = *index;
    session.mutateProject([&](ProductionProject& p) {
        // Overlapping cuts are not merged. Each stays an entry with its own id, which is what
        // removeCut looks for.
        std::vector<ClipCut> cuts = p.editDecisions[i].cuts.value_or(std::vector<ClipCut>{});
        cuts.push_back(cut);
        // Keeps the list ordered by start time; a stable sort leaves cuts with equal starts in the
        // order they were added.
        std::stable_sort(cuts.begin(), cuts.end(),
                         [](const ClipCut& a, const ClipCut& b) { return a.start.seconds() < b.start.seconds(); });
        p.editDecisions[i].cuts = std::move(cuts);
    });
    session.save(false);
}

void TimelineActions::removeCut(const Uuid& shotID, const Uuid& cutID) {
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    ProjectSession& session = model_.session();
    std::size_t i = *index;
    // The list is optional and must exist before it is dereferenced. Removing the last cut leaves
    // an empty list, not an absent one.
    if (session.project().editDecisions[i].cuts) {
        session.mutateProject([&](ProductionProject& p) {
            std::erase_if(*p.editDecisions[i].cuts, [&](const ClipCut& c) { return c.id == cutID; });
        });
    }
    session.save(false);
}

void TimelineActions::setMotionStyle(const Uuid& shotID, ClipMotionStyle style) {
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    std::size_t i = *index;
    model_.session().mutateProject([&](ProductionProject& p) { p.editDecisions[i].motionStyle = style; });
    model_.session().save(false);
}

void TimelineActions::setAspectReframe(const Uuid& shotID, VideoAspect aspect, std::optional<double> scale,
                                       std::optional<double> offsetX, std::optional<double> offsetY,
                                       std::optional<double> rotationDegrees) {
    // One value that is not finite refuses the whole call, so the other fields are not applied
    // either.
    if (!finite(scale) || !finite(offsetX) || !finite(offsetY) || !finite(rotationDegrees)) return;
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    std::size_t i = *index;
    const EditDecision& clip = model_.session().project().editDecisions[i];
    // The neutral framing, used when the clip has no reframe for this aspect. Arguments left out
    // are taken from base, so with a stored scale of 2 and offset of 0.3, a call with only a scale
    // of 5 stores the scale limit of 3 and keeps the 0.3.
    AspectReframe base{aspect, 1, 0, 0, 0.0};
    if (clip.aspectReframes) {
        for (const AspectReframe& r : *clip.aspectReframes) {
            if (r.aspect != aspect) continue;
            base = r;
            if (!base.rotationDegrees) base.rotationDegrees = 0.0;
            break;
        }
    }
    // An infinite stored value ends at a limit, while a NaN passes through both calls with this
    // argument order and is caught by the check further down.
    auto bounded = [](double value, double low, double high) { return std::max(std::min(value, high), low); };
    AspectReframe reframe;
    reframe.aspect = aspect;
    reframe.scale = bounded(scale.value_or(base.scale), minimumReframeScale, maximumReframeScale);
    reframe.offsetX = bounded(offsetX.value_or(base.offsetX), -maximumReframeOffset, maximumReframeOffset);
    reframe.offsetY = bounded(offsetY.value_or(base.offsetY), -maximumReframeOffset, maximumReframeOffset);
    reframe.rotationDegrees = bounded(rotationDegrees.value_or(base.rotationDegrees.value_or(0)),
                                      -maximumReframeRotation, maximumReframeRotation);
    // Stored values from a damaged document may not be finite; they never
    // go back into it.
    if (!std::isfinite(reframe.scale) || !std::isfinite(reframe.offsetX) || !std::isfinite(reframe.offsetY) ||
        !std::isfinite(*reframe.rotationDegrees)) {
        return;
    }
    model_.session().mutateProject([&](ProductionProject& p) {
        std::vector<AspectReframe> list = p.editDecisions[i].aspectReframes.value_or(std::vector<AspectReframe>{});
        // Drops every entry for this aspect, though only the first was read as base, so the aspect
        // ends up with exactly one. Reframes for other aspects stay as they are.
        std::erase_if(list, [&](const AspectReframe& r) { return r.aspect == aspect; });
        list.push_back(reframe);
        p.editDecisions[i].aspectReframes = std::move(list);
    });
}

void TimelineActions::resetAspectReframe(const Uuid& shotID, VideoAspect aspect) {
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    std::size_t i = *index;
    ProjectSession& session = model_.session();
    if (session.project().editDecisions[i].aspectReframes) {
        session.mutateProject([&](ProductionProject& p) {
            // With its entry gone, the aspect starts from the neutral framing the next time
            // setAspectReframe is called.
            std::erase_if(*p.editDecisions[i].aspectReframes,
                          [&](const AspectReframe& r) { return r.aspect == aspect; });
        });
    }
    session.save(false);
}

void TimelineActions::finishReframe() { model_.session().save(false); }

std::optional<std::filesystem::path> TimelineActions::mediaURL(const Take& take) const {
    const std::optional<std::filesystem::path>& package = model_.session().projectURL();
    if (!package) return std::nullopt;
    try {
        return ProjectPackageStore::resolve(take.relativeMediaPath.str(), *package);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// --- Take choice -----------------------------------------------------------------------

EditDecision TimelineActions::fullLengthClip(const Take& take) {
    // The out point is the take's own duration, copied without a change of timescale.
    return EditDecision(Uuid::random(), take.shotID, take.id, MediaTime(0, MediaTime::defaultTimescale), take.duration,
                        {}, ClipMotionStyle::none, {});
}

void TimelineActions::selectTake(const Take& take) {
    ProjectSession& session = model_.session();
    if (std::optional<std::size_t> index = clipIndex(take.shotID)) {
        // Going on would replace the clip with a full-length one and lose its trim, cuts and
        // reframes.
        if (session.project().editDecisions[*index].selectedTakeID == take.id) return;
    }
    EditDecision clip = fullLengthClip(take);
    session.mutateProject([&](ProductionProject& p) {
        // The edits made on the previous take go with its clip, since their times refer to that
        // take. The new clip is appended to the decisions, while an existing slot keeps its place
        // on the timeline.
        std::erase_if(p.editDecisions, [&](const EditDecision& d) { return d.shotID == take.shotID; });
        p.editDecisions.push_back(clip);
        if (std::find(p.timelineSlotShotIDs.begin(), p.timelineSlotShotIDs.end(), take.shotID) ==
            p.timelineSlotShotIDs.end()) {
            p.timelineSlotShotIDs.push_back(take.shotID);
        }
    });
    session.save(false);
}

// --- Transitions -------------------------------------------------------------------------

void TimelineActions::setRecipeTransition(VideoTransitionStyle style, double duration) {
    // The theme's own transition is stored as the absence of both style and duration, so the
    // duration passed with it is dropped.
    bool themed = style == VideoTransitionStyle::themeDefault;
    model_.session().mutateProject([&](ProductionProject& p) {
        p.style.transitionStyle = themed ? std::nullopt : std::optional(style);
        p.style.transitionDuration = themed ? std::nullopt : std::optional(boundedDuration(duration));
    });
    model_.session().save(false);
}

void TimelineActions::setShotTransition(const Uuid& shotID, VideoTransitionStyle style, double duration) {
    std::optional<std::size_t> index = clipIndex(shotID);
    if (!index) return;
    std::size_t i = *index;
    // As in setRecipeTransition, themeDefault clears both fields, here on the shot's clip alone.
    bool themed = style == VideoTransitionStyle::themeDefault;
    model_.session().mutateProject([&](ProductionProject& p) {
        p.editDecisions[i].transitionStyle = themed ? std::nullopt : std::optional(style);
        p.editDecisions[i].transitionDuration = themed ? std::nullopt : std::optional(boundedDuration(duration));
    });
    model_.session().save(false);
}

}  // namespace ovenquill
