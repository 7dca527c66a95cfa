/*
 * Works out what the editor shows from a copied project and preset, and moves the page's state
 * from one event to the next. The snapshot tries to make a render plan once, in its constructor;
 * its lookups then search the stored project and that plan and hand out pointers into them, so a
 * result must not outlive the snapshot. Event functions take the state by value, resolve the
 * selected shot through the snapshot where they need it, and return the changed copy for the
 * caller to store. Text and layout functions draw on the same lookups, or on plain numbers, and
 * hold nothing between calls.
 */
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"

#include "OvenquillApp/Platform/QtText.h"
#include "OvenquillCore/Finite.h"
#include "OvenquillCore/Json.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/PresetValidation.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace ovenquill {

namespace {

double clipSeconds(const RenderClip& c) { return c.trimOut.seconds() - c.trimIn.seconds(); }

// printf's own formatting (rounding included), as the texts are specified.
template <class... Values>
QString format(const char* pattern, Values... values) {
    // snprintf cuts a text that would exceed 95 characters instead of overrunning the buffer. The
    // values pass through C varargs, so their types must match the pattern exactly; this is why
    // callers cast to long long for %lld.
    char text[96];
    std::snprintf(text, sizeof text, pattern, values...);
    return QString::fromUtf8(text);
}

}  // namespace

// --- Snapshot -------------------------------------------------------------------------

EditSnapshot::EditSnapshot(ProductionProject project, std::optional<VisualPreset> preset,
                           std::optional<std::filesystem::path> package)
    : project_(std::move(project)), preset_(std::move(preset)), package_(std::move(package)) {
    // The parameters have been moved from by now, so the body reads the members. Without a preset
    // the plan stays empty, and the lookups that need it return zero, an empty list or a fallback.
    if (!preset_) return;
    try {
        plan_ = RenderPlanner::makePlan(project_, *preset_);
    } catch (const std::exception&) {
        plan_.reset();
    }
}

// The set merges slots and decisions, so a shot that has both appears once. Walking the shot plan
// gives the order and drops ids that no planned shot has.
std::vector<const Shot*> EditSnapshot::timelineShots() const {
    std::set<Uuid> ids(project_.timelineSlotShotIDs.begin(), project_.timelineSlotShotIDs.end());
    for (const EditDecision& d : project_.editDecisions) ids.insert(d.shotID);
    std::vector<const Shot*> out;
    for (const Shot& shot : project_.shotPlan.shots)
        if (ids.count(shot.id)) out.push_back(&shot);
    return out;
}

std::vector<const Shot*> EditSnapshot::availableTimelineShots() const {
    const auto onTimeline = timelineShots();
    std::vector<const Shot*> out;
    // Comparing addresses is enough, because both lists point into the same shots vector of this
    // snapshot.
    for (const Shot& shot : project_.shotPlan.shots)
        if (std::find(onTimeline.begin(), onTimeline.end(), &shot) == onTimeline.end()) out.push_back(&shot);
    return out;
}

// An id that is no longer on the timeline falls back to the first shot, just as no id does. The
// result is null when the timeline is empty, and callers pass that null on to lookups that accept
// it.
const Shot* EditSnapshot::selectedShot(const std::optional<Uuid>& id) const {
    const auto shots = timelineShots();
    if (shots.empty()) return nullptr;
    if (id)
        for (const Shot* s : shots)
            if (s->id == *id) return s;
    return shots.front();
}

std::vector<const Take*> EditSnapshot::takes(const Shot* shot) const {
    std::vector<const Take*> out;
    if (!shot) return out;
    for (const Take& t : project_.takes)
        if (t.shotID == shot->id) out.push_back(&t);
    return out;
}

const EditDecision* EditSnapshot::decision(const Shot* shot) const {
    if (!shot) return nullptr;
    for (const EditDecision& d : project_.editDecisions)
        if (d.shotID == shot->id) return &d;
    return nullptr;
}

const Take* EditSnapshot::selectedTake(const EditDecision* decision) const {
    if (!decision) return nullptr;
    for (const Take& t : project_.takes)
        if (t.id == decision->selectedTakeID) return &t;
    return nullptr;
}

bool EditSnapshot::isScrollingIngredient(const Shot* shot) const {
    if (!shot || shot->purpose != ShotPurpose::ingredients) return false;
    if (!preset_) return false;
    // A preset without a creative layout scrolls its ingredients unless it is a signature preset.
    // With a layout, at least one layer of an ingredients scene has to resolve a scroll.
    if (!preset_->creativeLayout) return !preset_->isSignaturePreset();
    for (const DesignScene& scene : preset_->creativeLayout->scenes) {
        if (scene.role != SceneRole::ingredients) continue;
        for (const DesignLayer& layer : scene.layers)
            if (layer.resolvedIngredientScroll()) return true;
    }
    return false;
}

int EditSnapshot::activeTitleSlideCount() const {
    if (!plan_) return 0;
    return (plan_->introDurationSeconds > 0 ? 1 : 0) + (plan_->outroDurationSeconds > 0 ? 1 : 0);
}

std::vector<const RenderClip*> EditSnapshot::planClips(const Uuid& shotID) const {
    std::vector<const RenderClip*> out;
    if (!plan_) return out;
    for (const RenderClip& c : plan_->clips)
        if (c.shotID == shotID) out.push_back(&c);
    return out;
}

// Gives 0 without a shot or a plan. Lengths count just the kept ranges: clips of 0–4 s and 6–10 s
// make a cycle of 8 s, not 10.
double EditSnapshot::ingredientCycleDuration(const Shot* shot) const {
    if (!shot || !plan_) return 0;
    double sum = 0;
    for (const RenderClip* c : planClips(shot->id)) sum = (sum + c->trimOut.seconds()) - c->trimIn.seconds();
    return finite(sum);
}

std::vector<ClipPreviewRange> EditSnapshot::cycleRanges(const Shot* shot) const {
    std::vector<ClipPreviewRange> out;
    if (!shot) return out;
    for (const RenderClip* c : planClips(shot->id)) out.push_back({c->trimIn.seconds(), c->trimOut.seconds()});
    return out;
}

double EditSnapshot::editedSeconds() const {
    double total = 0;
    if (plan_) {
        total = plan_->introDurationSeconds + plan_->outroDurationSeconds;
        for (const RenderClip& c : plan_->clips) total += clipSeconds(c);
    } else {
        // A decision whose trim out lies before its trim in adds nothing here, so it cannot
        // shorten the total.
        for (const EditDecision& d : project_.editDecisions)
            total += std::max(0.0, d.trimOut.seconds() - d.trimIn.seconds());
    }
    return total;
}

double EditSnapshot::previewPictureHeightFraction(VideoAspect aspect) const {
    if (!preset_) return 1;
    const double f = PresetRenderLayout::pictureHeightFraction(*preset_, pixelSize(aspect).height);
    // The finite test must come first, since clamp would let a NaN through. A missing preset and
    // an unusable fraction both mean full height.
    return std::isfinite(f) ? std::clamp(f, 0.05, 1.0) : 1.0;
}

// --- Events -------------------------------------------------------------------------------

namespace EditWorkspaceEvents {

// While this holds, the playhead counts from 0 along the joined clips; otherwise it is a time in
// the take and starts from the trim in. Handlers that reset the playhead have to pick the matching
// scale.
bool isCycleMode(const EditSnapshot& s, const EditWorkspaceState& state) {
    return s.isScrollingIngredient(s.selectedShot(state.selectedShotID)) && !state.ingredientSourceEditing;
}

double trimInSeconds(const EditSnapshot& s, const EditWorkspaceState& state) {
    const EditDecision* d = s.decision(s.selectedShot(state.selectedShotID));
    return d ? finite(d->trimIn.seconds()) : 0.0;
}

// Selecting the first shot runs the same handler as a user's change, which also stops playback. If
// a shot was already selected, playback is left as it was and just the playhead is reset.
EditWorkspaceState displayed(const EditSnapshot& s, EditWorkspaceState state) {
    if (!state.selectedShotID) {
        const auto shots = s.timelineShots();
        if (!shots.empty()) {
            state.selectedShotID = shots.front()->id;
            state = selectedShotChanged(s, state);
        }
    }
    state.playheadSeconds = isCycleMode(s, state) ? 0.0 : trimInSeconds(s, state);
    return state;
}

// Source editing is switched off before the playhead is set, so a scrolling ingredient shot opens
// in cycle mode at 0 and other shots open at their trim in.
EditWorkspaceState selectedShotChanged(const EditSnapshot& s, EditWorkspaceState state) {
    state.ingredientSourceEditing = false;
    state.previewIsPlaying = false;
    state.playheadSeconds =
        s.isScrollingIngredient(s.selectedShot(state.selectedShotID)) ? 0.0 : trimInSeconds(s, state);
    return state;
}

// Playback goes on if it was running. A cut start still waiting for its end is dropped.
EditWorkspaceState selectedTakeChanged(const EditSnapshot& s, EditWorkspaceState state) {
    state.playheadSeconds = isCycleMode(s, state) ? 0.0 : trimInSeconds(s, state);
    state.pendingCutStart.reset();
    return state;
}

EditWorkspaceState shotChosen(const EditSnapshot& s, EditWorkspaceState state, const Uuid& shotID) {
    state.selectedSlideKind.reset();
    // Choosing the shot that is already selected just leaves the slide; its playhead, playback and
    // source editing stay untouched.
    if (state.selectedShotID == shotID) return state;
    state.selectedShotID = shotID;
    return selectedShotChanged(s, state);
}

// The selected shot is kept, so leaving the slide can return to it.
EditWorkspaceState slideChosen(EditWorkspaceState state, BrandedSlideKind kind) {
    state.selectedSlideKind = kind;
    state.previewIsPlaying = false;
    return state;
}

EditWorkspaceState playPressed(const EditSnapshot& s, EditWorkspaceState state) {
    // A playhead less than about 0.03 s from the cycle's end counts as finished, so play starts
    // over instead of stopping at once. In a 12 s cycle, 11.98 goes back to 0 while 11.9 continues
    // from there.
    if (isCycleMode(s, state) &&
        state.playheadSeconds >= s.ingredientCycleDuration(s.selectedShot(state.selectedShotID)) - 0.03)
        state.playheadSeconds = 0;
    state.previewIsPlaying = !state.previewIsPlaying;
    return state;
}

EditWorkspaceState sourceTrimToggled(const EditSnapshot& s, EditWorkspaceState state) {
    state.previewIsPlaying = false;
    state.ingredientSourceEditing = !state.ingredientSourceEditing;
    // Reads the flag after the flip: entering source editing goes to the trim in, a time in the
    // take, and leaving it goes to the start of the cycle.
    state.playheadSeconds = state.ingredientSourceEditing ? trimInSeconds(s, state) : 0.0;
    return state;
}

// Needs the timeline from before the removal, because the removed shot's old position decides
// which neighbour is selected next.
EditWorkspaceState shotRemoved(const EditSnapshot& before, const EditSnapshot& after, EditWorkspaceState state,
                               const Uuid& removed) {
    const auto old = before.timelineShots();
    std::size_t index = 0;
    for (std::size_t i = 0; i < old.size(); ++i)
        if (old[i]->id == removed) {
            index = i;
            break;
        }
    const auto remaining = after.timelineShots();
    // A selection that is still on the timeline and is not the removed shot keeps the whole state,
    // playhead and playback included.
    if (state.selectedShotID && *state.selectedShotID != removed &&
        std::any_of(remaining.begin(), remaining.end(), [&](const Shot* s) { return s->id == *state.selectedShotID; }))
        return state;
    const std::optional<Uuid> previous = state.selectedShotID;
    // The shot that moved into the gap is taken, or the last one if the gap was at the end. From
    // A, B, C, removing B (index 1) selects C; removing C (index 2, limited to 1) selects B.
    // Testing for empty first keeps size() - 1 from wrapping around.
    state.selectedShotID =
        remaining.empty() ? std::nullopt : std::optional(remaining[std::min(index, remaining.size() - 1)]->id);
    if (state.selectedShotID != previous) state = selectedShotChanged(after, state);
    state.pendingCutStart.reset();
    state.playheadSeconds = trimInSeconds(after, state);
    return state;
}

}  // namespace EditWorkspaceEvents

// --- Texts -----------------------------------------------------------------------------------

namespace EditorText {

namespace {
int64_t roundedAway(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return wholeSeconds(std::round(seconds));
}
}  // namespace

QString editedDuration(double total) {
    if (!std::isfinite(total)) total = 0;
    // The unrounded total picks the branch. 44.5 gives "45 sec"; 125 takes the other branch and
    // gives "2:05".
    if (total < 60) return QString::number(roundedAway(total)) + " sec";
    const int64_t whole = wholeSeconds(total);
    return format("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

QString timelineItemCount(int items) { return QString::number(items) + " timeline items"; }

double previewMaximumWidth(VideoAspect aspect) {
    const PixelSize px = pixelSize(aspect);
    // The cast avoids integer division, which would turn each upright format into 0. A 9:16
    // picture (0.5625) gets 340, a square one 520 and a 16:9 one 920.
    const double r = static_cast<double>(px.width) / px.height;
    if (r < 0.8) return 340;
    if (r < 1.1) return 520;
    return 920;
}

QString aspectWord(VideoAspect aspect) { return qstr(displayName(aspect)); }

QString aspectSegment(VideoAspect aspect) { return aspectWord(aspect) + QString::fromUtf8(" · ") + aspectRaw(aspect); }

// Splits a case name before its capitals: "slowZoom" becomes "slow Zoom", then "Slow Zoom".
// Capitals in a row are split into single letters. The name is read byte by byte, so it has to be
// ASCII.
QString studioDisplay(std::string_view name) {
    QString spaced;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z') spaced += ' ';
        spaced += QChar(c);
    }
    QStringList words = spaced.split(' ', Qt::SkipEmptyParts);
    for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(' ');
}

// No decision gives no value, which the card shows as waiting for a recording. Ingredient shots
// with a preset are measured by their plan clips, since cuts and scrolling are settled there;
// other shots use the decision's trim range.
std::optional<double> renderedSeconds(const EditSnapshot& s, const Shot& shot) {
    const EditDecision* d = s.decision(&shot);
    if (!d) return std::nullopt;
    if (shot.purpose == ShotPurpose::ingredients && s.preset()) {
        double sum = 0;
        for (const RenderClip* c : s.planClips(shot.id)) sum += clipSeconds(*c);
        return finite(sum);
    }
    return finite(d->trimOut.seconds() - d->trimIn.seconds());
}

double cardWidth(const EditSnapshot& s, const Shot& shot) {
    // A shot without a decision is sized by its estimated duration. 5 s gives 8 × 5 + 95 = 135;
    // below 3.125 s the width stays at 120 and above 14.375 s at 210.
    const double seconds = renderedSeconds(s, shot).value_or(finite(shot.estimatedDurationSeconds));
    return std::min(std::max(8 * seconds + 95, 120.0), 210.0);
}

QString cardLength(const EditSnapshot& s, const Shot& shot) {
    const auto seconds = renderedSeconds(s, shot);
    if (!seconds) return "Waiting for recording";
    return format("%.1f sec", *seconds);
}

QString slowScrollLabel(const std::vector<const RenderClip*>& clips) {
    // Summed in exact ticks of 1/600 s so that 12 s never reads as 13.
    long double ticks = 0;
    for (const RenderClip* c : clips) {
        auto at600 = [](const MediaTime& t) {
            // A timescale of zero or less counts as time 0, which avoids a division by zero.
            return t.timescale > 0 ? static_cast<long double>(t.value) * 600.0L / t.timescale : 0.0L;
        };
        ticks += at600(c->trimOut) - at600(c->trimIn);
    }
    // Rounding to a thousandth of a tick removes floating-point residue before the ceiling. A sum
    // of 7200.0000001 ticks becomes 7200 and reads 12 sec, while a real extra tick, 7201, reads
    // 13.
    const long double seconds = std::ceil(std::roundl(ticks * 1000.0L) / 1000.0L / 600.0L);
    const int64_t whole = std::isfinite(static_cast<double>(seconds)) ? wholeSeconds(static_cast<double>(seconds)) : 0;
    return QString::fromUtf8("Slow ingredient scroll · ") + QString::number(whole) + " sec";
}

QString takeLine(const Take& take) {
    const double seconds = finite(take.duration.seconds());
    const double since = finite(take.createdAt.secondsSinceReferenceDate);
    // Seconds since 1 January 2001 UTC.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(978307200LL + wholeSeconds(since), Qt::UTC).toLocalTime();
    return format("%.1f sec", seconds) + QString::fromUtf8(" · ") +
           QLocale().toString(when.time(), QLocale::ShortFormat);
}

QString zoomText(double zoom) { return format("%.2f", finite(zoom)) + QString::fromUtf8("×"); }

namespace {
QString sideText(double offset, const char* negative, const char* positive) {
    if (offset == 0 || !std::isfinite(offset)) return "Centre";
    // The offset is shown as a whole percentage without its sign, which the word carries instead:
    // -0.25 gives 25 with the negative word.
    const int64_t n = wholeSeconds(std::abs(100 * offset));
    return QString::number(n) + " " + (offset < 0 ? negative : positive);
}
}  // namespace

QString horizontalText(double offset) { return sideText(offset, "left", "right"); }
QString verticalText(double offset) { return sideText(offset, "down", "up"); }

QString straightenText(std::optional<double> degrees) {
    if (!degrees || *degrees == 0 || !std::isfinite(*degrees)) return "Level";
    return format("%.1f", std::abs(*degrees)) + QString::fromUtf8("° ") + (*degrees < 0 ? "left" : "right");
}

// The lower limits on duration and width rule out a division by zero and match those in
// playheadAt, so the two stay inverses inside the track. With 12 s over 400 points, 3 s lies at
// 100, and 100 maps back to 3 s.
double scrubberX(double t, double duration, double width) {
    const double D = std::max(finite(duration), 0.1);
    const double W = std::max(finite(width), 1.0);
    return W * std::clamp(finite(t) / D, 0.0, 1.0);
}

double markerWidth(double a, double b, double duration, double width) {
    // The minimum of 2 keeps a very short range visible, and also covers an end that lies before
    // its start.
    return std::max(scrubberX(b, duration, width) - scrubberX(a, duration, width), 2.0);
}

double markerLabelX(double markerX, double labelWidth, double width) {
    // The marker line is 2 points wide, centred on markerX.
    constexpr double lead = 6;
    constexpr double clearance = 3;
    const double W = std::max(finite(width), 0.0);
    const double w = std::max(finite(labelWidth), 0.0);
    const double m = finite(markerX);
    // With a 400 wide track and a 20 wide label, a marker at 200 puts the label at 194. At 2 that
    // would be -4, so it goes right of the line, to 5. At 395 it would end at 409, so it goes
    // left, to 372.
    double x = m - lead;
    if (x < 0) {
        x = m + clearance;
    } else if (x + w > W) {
        x = m - clearance - w;
    }
    // Where the label is wider than the track, the upper limit becomes 0 and the label starts at
    // the left edge.
    return std::clamp(x, 0.0, std::max(0.0, W - w));
}

double playheadAt(double x, double width, double duration) {
    const double D = std::max(finite(duration), 0.1);
    const double W = std::max(finite(width), 1.0);
    return std::clamp(finite(x) / W * D, 0.0, D);
}

QString omitChip(const ClipCut& cut) {
    return "Omit " + timecode(cut.start.seconds()) + QString::fromUtf8("–") + timecode(cut.end.seconds());
}

QString cycleClock(double x) {
    double frames = std::isfinite(x) ? std::round(x * 30) : 0;
    // Counts frames at 30 per second, so 1800 make a minute. 65.5 s is 1965 frames and reads
    // 01:05:15, as minutes, seconds and frames. Negative times read as zero.
    const int64_t n = std::max<int64_t>(0, wholeSeconds(frames));
    return format("%02lld:%02lld:%02lld", static_cast<long long>(n / 1800), static_cast<long long>((n / 30) % 60),
                  static_cast<long long>(n % 30));
}

int captionPage(int pages, double elapsed, double duration) {
    if (pages <= 0) return 0;
    const double d = std::max(finite(duration), 0.1);
    const double e = std::max(finite(elapsed), 0.0);
    // Pages share the duration equally. Of 3 pages over 12 s, 5 s gives 1.25 and so page 1; at 12
    // s the result is 3, which the clamp brings back to the last page, 2.
    const int64_t page = wholeSeconds(std::floor(pages * e / d));
    return static_cast<int>(std::clamp<int64_t>(page, 0, pages - 1));
}

double captionFooterHeight(bool signature, double height) {
    height = finite(height);
    // The share of the height takes over once it exceeds the minimum: at 1920 a signature footer
    // is 403.2 high and another one 393.6.
    return signature ? std::max(180.0, 0.21 * height) : std::max(170.0, 0.205 * height);
}

CreatorPage creatorPage(int pages, double clipLength, double elapsed) {
    CreatorPage out;
    if (pages <= 0) return out;
    const double length = std::max(0.1, finite(clipLength));
    const double e = std::max(0.0, finite(elapsed));
    out.page = static_cast<int>(std::clamp<int64_t>(wholeSeconds(e / length * pages), 0, pages - 1));
    // Subtracts the start of the page: with 3 pages over 12 s, 5 s is on page 1, which starts at
    // 4, so 1 s into it. The maximum absorbs a tiny negative rounding result. Past the clip's end
    // the page stays the last one while this time keeps growing.
    out.timeIntoPage = std::max(0.0, e - out.page * length / pages);
    return out;
}

double presetThumbnailWidth(const VisualPreset& preset) {
    // The null test has to stay first, because supports() is given the dereferenced layout.
    // Layouts that can render in landscape get the full width, whatever their canvas format.
    if (!preset.creativeLayout || CreativePresetRenderer::supports(*preset.creativeLayout, VideoAspect::landscape16x9))
        return 1920;
    if (!preset.creativeLayout->canvasFormat) return 1920;
    // Against a height of 1080, these widths give 9:16, 4:5, 1:1 and 16:9.
    switch (*preset.creativeLayout->canvasFormat) {
        case CanvasFormat::vertical:
            return 607.5;
        case CanvasFormat::portrait:
            return 864;
        case CanvasFormat::square:
            return 1080;
        case CanvasFormat::landscape:
            return 1920;
    }
    return 1920;
}

QString transitionPreviewID(VideoTransitionStyle style, double duration, VideoAspect aspect) {
    const std::string_view raw = enumString(style);
    // A string_view need not end in a zero byte, so its size is passed along. Durations that agree
    // to two decimals share an id, so smaller changes do not produce a new one.
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size())) + "-" + format("%.2f", finite(duration)) + "-" +
           aspectRaw(aspect);
}

}  // namespace EditorText

}  // namespace ovenquill
