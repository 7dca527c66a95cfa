// The Video Editor page's derived values, events and texts, as tables.

#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"

#include "OvenquillExport/support/TestPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ovenquill {
namespace {

// Non-finite input for the tables below. The texts and positions must fall back to a defined value
// for it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The estimate matters for shots without a clip, whose card width is derived from it.
Shot makeShot(const std::string& title, ShotPurpose purpose = ShotPurpose::instruction, double estimate = 6) {
    Shot s;
    s.id = Uuid::random();
    s.title = title;
    s.purpose = purpose;
    s.estimatedDurationSeconds = estimate;
    return s;
}

// A project with four planned shots and no takes, slots or edits. Tests name shots by plan index:
// 0 Hook, 1 Ingredients, 2 Step 1, 3 Step 2. A copied Fixture keeps the same ids, so before and
// after versions of one project can be compared.
struct Fixture {
    ProductionProject project;
    std::vector<Uuid> shots;

    Fixture() {
        for (auto [title, purpose] : {std::pair{"Hook", ShotPurpose::hook},
                                      {"Ingredients", ShotPurpose::ingredients},
                                      {"Step 1", ShotPurpose::instruction},
                                      {"Step 2", ShotPurpose::instruction}}) {
            Shot s = makeShot(title, purpose);
            shots.push_back(s.id);
            project.shotPlan.shots.push_back(s);
        }
    }
    // Adds a take and an edit decision that uses it from in to out, all in seconds. Nothing is
    // checked or clamped here, so tests can build unusual trims. The returned reference points
    // into project.takes and may dangle after the next call, when the vector grows.
    const Take& clip(int shot, double in, double out, double length = 20) {
        Take take;
        take.id = Uuid::random();
        take.shotID = shots[static_cast<std::size_t>(shot)];
        take.relativeMediaPath = "media/take.mov";
        take.duration = MediaTime::fromSeconds(length);
        project.takes.push_back(take);
        EditDecision d(Uuid::random(), take.shotID, take.id, MediaTime::fromSeconds(in), MediaTime::fromSeconds(out),
                       {}, ClipMotionStyle::none, {});
        project.editDecisions.push_back(d);
        return project.takes.back();
    }
    // Builds a new snapshot on each call; tests call it again after changing the project. Without
    // a preset, the ingredients shot does not scroll.
    EditSnapshot snapshot(std::optional<VisualPreset> preset = std::nullopt) const {
        return EditSnapshot(project, std::move(preset), std::nullopt);
    }
};

std::vector<std::string> titles(const std::vector<const Shot*>& shots) {
    std::vector<std::string> out;
    out.reserve(shots.size());
    for (const Shot* s : shots) out.push_back(s->title.str());
    return out;
}

TEST(EditSnapshot, TimelineShotsFollowThePlanWhateverTheSlotOrder) {
    Fixture f;
    EXPECT_TRUE(f.snapshot().timelineShots().empty());
    EXPECT_EQ(f.snapshot().selectedShot(std::nullopt), nullptr);
    f.project.timelineSlotShotIDs = {f.shots[3], Uuid::random()};  // a slot without clip, and an unknown id
    f.clip(1, 0, 5);                                               // a clip without slot
    const EditSnapshot s = f.snapshot();
    // The timeline is the union of shots with a slot and shots with a clip, put in plan order.
    // Step 2 comes from its slot and Ingredients from its clip, while the unknown id is dropped.
    // The remaining planned shots are the ones still available.
    EXPECT_EQ(titles(s.timelineShots()), (std::vector<std::string>{"Ingredients", "Step 2"}));
    EXPECT_EQ(titles(s.availableTimelineShots()), (std::vector<std::string>{"Hook", "Step 1"}));
    // An id no longer on the timeline selects the first shot.
    EXPECT_EQ(s.selectedShot(f.shots[0])->title.str(), "Ingredients");
    EXPECT_EQ(s.selectedShot(f.shots[3])->title.str(), "Step 2");
    const Shot* ingredients = s.selectedShot(std::nullopt);
    ASSERT_EQ(s.takes(ingredients).size(), 1u);
    ASSERT_NE(s.decision(ingredients), nullptr);
    EXPECT_EQ(s.selectedTake(s.decision(ingredients)), s.takes(ingredients)[0]);
    // Step 2 is on the timeline through its slot alone, so it has no decision, and callers must
    // expect null.
    EXPECT_EQ(s.decision(s.selectedShot(f.shots[3])), nullptr);
}

TEST(EditSnapshot, EditedDurationAndScrollingIngredients) {
    Fixture f;
    f.clip(2, 0, 20.25, 30);
    f.clip(3, 1, 35.5, 40);
    f.clip(0, 4, 5, 10);
    f.project.editDecisions.back().trimIn = MediaTime::fromSeconds(6);  // trim out before trim in: nothing
    // The clips last 20.25 and 34.5 seconds, and the reversed one adds 0 instead of a negative
    // length. The sum of 54.75 is shown as 55 sec.
    EXPECT_EQ(EditorText::editedDuration(f.snapshot().editedSeconds()), "55 sec");
    EXPECT_EQ(f.snapshot().activeTitleSlideCount(), 0);

    VisualPreset preset = testing::makePreset(PresetTransition::cut, 0.4, 2, 3);
    const EditSnapshot withPlan = f.snapshot(preset);
    ASSERT_NE(withPlan.plan(), nullptr);
    EXPECT_EQ(withPlan.activeTitleSlideCount(), 2);
    // The two title slides now count as well: 54.75 plus 2 and 3 is 59.75, shown as 60 sec.
    EXPECT_EQ(EditorText::editedDuration(withPlan.editedSeconds()), "60 sec");

    // Scrolling needs a preset and a shot with the ingredients purpose. The signature preset and
    // presets with a creative layout are excluded, which the two altered copies below check one at
    // a time.
    const Shot* ingredients = &f.project.shotPlan.shots[1];
    EXPECT_FALSE(f.snapshot().isScrollingIngredient(ingredients));
    EXPECT_TRUE(f.snapshot(preset).isScrollingIngredient(ingredients));
    EXPECT_FALSE(f.snapshot(preset).isScrollingIngredient(&f.project.shotPlan.shots[2]));
    VisualPreset signature = preset;
    signature.id = Text(std::string(signaturePresetID));
    EXPECT_FALSE(f.snapshot(signature).isScrollingIngredient(ingredients));
    VisualPreset creator = preset;
    creator.creativeLayout = CreativePresetDocument();
    EXPECT_FALSE(f.snapshot(creator).isScrollingIngredient(ingredients));
}

TEST(EditorText, DurationsAndCounts) {
    // Below 60 the total is rounded to whole seconds, so 59.6 reads "60 sec". From 60 on it is cut
    // down to minutes and seconds, so 125.9 reads 2:05. Huge totals are capped at 9.2e18 seconds,
    // just under the 64-bit limit: 153333333333333333 × 60 + 20.
    struct Case {
        double total;
        const char* text;
    } const cases[] = {{45, "45 sec"}, {59.6, "60 sec"}, {59.4, "59 sec"},
                       {60.4, "1:00"}, {125.9, "2:05"},  {0.5, "1 sec"},
                       {nan, "0 sec"}, {inf, "0 sec"},   {1e300, "153333333333333333:20"}};
    for (const Case& c : cases) EXPECT_EQ(EditorText::editedDuration(c.total).toStdString(), c.text) << c.total;
    EXPECT_EQ(EditorText::timelineItemCount(1), "1 timeline items");
    EXPECT_EQ(EditorText::previewMaximumWidth(VideoAspect::vertical9x16), 340);
    EXPECT_EQ(EditorText::previewMaximumWidth(VideoAspect::portrait4x5), 520);
    EXPECT_EQ(EditorText::previewMaximumWidth(VideoAspect::square1x1), 520);
    EXPECT_EQ(EditorText::previewMaximumWidth(VideoAspect::landscape16x9), 920);
    EXPECT_EQ(EditorText::aspectSegment(VideoAspect::portrait4x5).toStdString(), "Portrait · 4:5");
    // The stored identifier is split before each capital letter and its first letter is raised.
    EXPECT_EQ(EditorText::studioDisplay("extremeCloseUp"), "Extreme Close Up");
    EXPECT_EQ(EditorText::studioDisplay("voiceOverLater"), "Voice Over Later");
}

TEST(EditorText, CardLengthsAndWidths) {
    Fixture f;
    f.clip(2, 1, 4.5);
    const EditSnapshot s = f.snapshot();
    const Shot& step1 = f.project.shotPlan.shots[2];
    const Shot& step2 = f.project.shotPlan.shots[3];
    EXPECT_EQ(EditorText::cardLength(s, step1), "3.5 sec");
    EXPECT_EQ(EditorText::cardLength(s, step2), "Waiting for recording");
    // The width grows as 95 + 8 × seconds, held between 120 and 210. 5 seconds give 135, while
    // 3.125 and 14.375 land exactly on the two limits. A length that is not a number takes the
    // minimum.
    struct Case {
        double seconds;
        double width;
    } const cases[] = {{0, 120}, {3.125, 120}, {5, 135}, {14.375, 210}, {60, 210}, {nan, 120}};
    for (const Case& c : cases) {
        Shot shot = makeShot("x", ShotPurpose::custom, c.seconds);
        EXPECT_DOUBLE_EQ(EditorText::cardWidth(s, shot), c.width) << c.seconds;
    }
    // A shot with a clip uses the clip's length, not its estimate: 95 + 8 × 3.5 is 123, where the
    // estimate of 6 seconds would give 143.
    EXPECT_DOUBLE_EQ(EditorText::cardWidth(s, step1), 123);
}

TEST(EditorText, ReframeAndScrubberTexts) {
    EXPECT_EQ(EditorText::zoomText(1.5).toStdString(), "1.50×");
    // The percentage is cut, not rounded: 0.29 × 100 is slightly below 29 in a double and shows
    // 28. The side comes from the sign before the cut, so 0.004 reads "0 right" and only an exact
    // 0 or a NaN reads "Centre".
    struct Side {
        double offset;
        const char* horizontal;
        const char* vertical;
    } const sides[] = {{0, "Centre", "Centre"},    {0.29, "28 right", "28 up"}, {-0.5, "50 left", "50 down"},
                       {1, "100 right", "100 up"}, {0.004, "0 right", "0 up"},  {nan, "Centre", "Centre"}};
    for (const Side& c : sides) {
        EXPECT_EQ(EditorText::horizontalText(c.offset).toStdString(), c.horizontal) << c.offset;
        EXPECT_EQ(EditorText::verticalText(c.offset).toStdString(), c.vertical) << c.offset;
    }
    EXPECT_EQ(EditorText::straightenText(std::nullopt), "Level");
    EXPECT_EQ(EditorText::straightenText(0.0), "Level");
    // 2.25 is an exact tie in binary and goes to the even digit, 2.2.
    EXPECT_EQ(EditorText::straightenText(-2.25).toStdString(), "2.2° left");
    EXPECT_EQ(EditorText::straightenText(7.0).toStdString(), "7.0° right");

    // The fields are minutes, seconds and frames at 30 per second. Part frames are dropped: 0.999
    // × 30 is 29.97 and shows 29. Minutes do not roll over into hours, so 3725.04 seconds read
    // 62:05:01.
    struct Code {
        double t;
        const char* text;
    } const codes[] = {{0, "00:00:00"},   {1.5, "00:01:15"}, {61.999, "01:01:29"}, {-3, "00:00:00"},
                       {nan, "00:00:00"}, {inf, "00:00:00"}, {3725.04, "62:05:01"}};
    for (const Code& c : codes) EXPECT_EQ(EditorText::timecode(c.t).toStdString(), c.text) << c.t;
    // The cycle clock rounds to the nearest frame where timecode() cuts. 1.49 × 30 is 44.7, which
    // becomes frame 45 and reads 00:01:15. Rounding happens before the split into fields, so 59.99
    // carries over to a full minute instead of showing frame 30.
    const Code clocks[] = {{0, "00:00:00"},      {1.49, "00:01:15"},  {0.0166, "00:00:00"},
                           {0.0167, "00:00:01"}, {59.99, "01:00:00"}, {59.95, "00:59:29"},
                           {-1, "00:00:00"},     {nan, "00:00:00"},   {3600, "60:00:00"}};
    for (const Code& c : clocks) EXPECT_EQ(EditorText::cycleClock(c.t).toStdString(), c.text) << c.t;

    // Time is clamped to the track. The divisor and the width have lower limits as well, so
    // nothing divides by zero: a duration of 0 counts as 0.1, which puts 0.05 at half of 100, and
    // a width of 0 counts as 1.
    struct X {
        double t, duration, width, x;
    } const xs[] = {{5, 10, 200, 100},  {-1, 10, 200, 0}, {20, 10, 200, 200},
                    {0.05, 0, 100, 50}, {1, 10, 0, 0.1},  {nan, 10, 200, 0}};
    for (const X& c : xs) EXPECT_DOUBLE_EQ(EditorText::scrubberX(c.t, c.duration, c.width), c.x) << c.t;
    // In proportion this marker would be 0.2 wide; the minimum of 2 keeps it visible.
    EXPECT_DOUBLE_EQ(EditorText::markerWidth(2, 2.01, 10, 200), 2);
    // The label normally starts 6 before the marker: 400 gives 394. If that is left of the track,
    // it starts 3 after the marker instead, so 4 gives 7. If its end would pass the right edge, it
    // ends 3 before the marker: 790 - 6 + 18 is 802, over 800, so it starts at 790 - 18 - 3 = 769.
    // On a track that is too narrow it starts at 0.
    struct Label {
        double marker, label, width, x;
    } const labels[] = {
        {400, 10, 800, 394},                  // just left of the line
        {0, 10, 800, 3},                      // at the left edge: beside the line, not under it
        {4, 10, 800, 7},                      // near the left edge
        {800, 18, 800, 779},                  // at the right edge: before the line
        {790, 18, 800, 769}, {0, 30, 20, 0},  // a track narrower than the label
    };
    for (const Label& c : labels)
        EXPECT_DOUBLE_EQ(EditorText::markerLabelX(c.marker, c.label, c.width), c.x) << c.marker << " " << c.width;
    EXPECT_DOUBLE_EQ(EditorText::markerWidth(2, 4, 10, 200), 40);
    // The inverse of scrubberX(), with positions outside the track clamped to its ends.
    EXPECT_DOUBLE_EQ(EditorText::playheadAt(150, 200, 10), 7.5);
    EXPECT_DOUBLE_EQ(EditorText::playheadAt(-5, 200, 10), 0);
    EXPECT_DOUBLE_EQ(EditorText::playheadAt(500, 200, 10), 10);

    ClipCut cut;
    cut.start = MediaTime::fromSeconds(1.5);
    cut.end = MediaTime::fromSeconds(2);
    EXPECT_EQ(EditorText::omitChip(cut).toStdString(), "Omit 00:01:15–00:02:00");
}

TEST(EditorText, PagesAndTransitions) {
    // The duration is shared equally among the pages: 3 pages in 9 seconds get 3 each, and second
    // 3 already belongs to page 1. Results stay within the existing pages, so time past the end
    // keeps the last page. No pages, or a time that is not a number, gives page 0.
    struct Page {
        int pages;
        double elapsed, duration;
        int page;
    } const pages[] = {{3, 0, 9, 0}, {3, 3, 9, 1}, {3, 8.99, 9, 2}, {3, 20, 9, 2},   {3, -1, 9, 0},
                       {3, 1, 0, 2}, {0, 1, 1, 0}, {4, nan, 4, 0},  {4, 1e300, 4, 3}};
    for (const Page& c : pages)
        EXPECT_EQ(EditorText::captionPage(c.pages, c.elapsed, c.duration), c.page) << c.elapsed << "/" << c.duration;
    EXPECT_DOUBLE_EQ(EditorText::captionFooterHeight(true, 1920), 403.2);
    EXPECT_DOUBLE_EQ(EditorText::captionFooterHeight(false, 600), 170);

    // Mind the argument order: creatorPage() takes the duration before the elapsed time,
    // captionPage() the other way round. Three pages in 6 seconds last 2 each, so 4.5 is 0.5 into
    // page 2.
    const auto p = EditorText::creatorPage(3, 6, 4.5);
    EXPECT_EQ(p.page, 2);
    EXPECT_DOUBLE_EQ(p.timeIntoPage, 0.5);
    EXPECT_EQ(EditorText::creatorPage(3, nan, 1e300).page, 2);

    // A missing or NaN length takes the default of 0.45 and is not clamped. Real numbers are held
    // between 0.15 and 1.2.
    EXPECT_EQ(EditorText::boundedTransitionSeconds(std::nullopt), 0.45);
    EXPECT_EQ(EditorText::boundedTransitionSeconds(nan), 0.45);
    EXPECT_EQ(EditorText::boundedTransitionSeconds(5.0), 1.2);
    EXPECT_EQ(EditorText::boundedTransitionSeconds(0.0), 0.15);
    // Style, length and aspect all enter the id, so a change to any of them gives a different one.
    EXPECT_EQ(EditorText::transitionPreviewID(VideoTransitionStyle::softDissolve, 0.45, VideoAspect::vertical9x16),
              "softDissolve-0.45-9:16");
}

// The label rounds the total up to whole seconds, so the sum has to be exact. 4.1 + 3.7 + 4.2 is
// 12, and a sum in doubles that came out a hair above it would read 13.
TEST(EditorText, SlowScrollSumsExactTicks) {
    std::vector<RenderClip> clips;
    for (double len : {4.1, 3.7, 4.2}) {
        RenderClip c;
        c.trimIn = MediaTime::fromSeconds(0.1);
        c.trimOut = MediaTime::fromSeconds(0.1 + len);
        clips.push_back(c);
    }
    // Filled once clips is complete, because growing that vector would invalidate the pointers.
    // They also let the later change to clips[0] reach the label without rebuilding refs.
    std::vector<const RenderClip*> refs;
    refs.reserve(clips.size());
    for (const auto& c : clips) refs.push_back(&c);
    EXPECT_EQ(EditorText::slowScrollLabel(refs).toStdString(), "Slow ingredient scroll · 12 sec");
    // The first clip now lasts 4.15 seconds and the total is 12.05, which rounds up to 13.
    clips[0].trimOut = MediaTime::fromSeconds(4.25);
    EXPECT_EQ(EditorText::slowScrollLabel(refs).toStdString(), "Slow ingredient scroll · 13 sec");
}

TEST(EditWorkspaceEvents, SelectionPlayheadAndRemoval) {
    Fixture f;
    f.clip(0, 1.5, 6);
    f.clip(2, 2, 8);
    f.clip(3, 0.5, 4);
    const EditSnapshot s = f.snapshot();

    // First display of a non-empty timeline: the selection is a change, so paused at trim in.
    EditWorkspaceState state = EditWorkspaceEvents::displayed(s, EditWorkspaceState{});
    // The timeline holds shots 0, 2 and 3, since shot 1 has no clip. With nothing selected before,
    // the first one is taken.
    EXPECT_EQ(state.selectedShotID, f.shots[0]);
    EXPECT_FALSE(state.previewIsPlaying);
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 1.5);
    EditWorkspaceState empty = EditWorkspaceEvents::displayed(Fixture().snapshot(), EditWorkspaceState{});
    EXPECT_FALSE(empty.selectedShotID);
    // With no shot to select there is no selection change, so the initial playing state survives.
    EXPECT_TRUE(empty.previewIsPlaying);

    // Choosing the same card only clears the slide; another one stops and resets.
    state.previewIsPlaying = true;
    state.selectedSlideKind = BrandedSlideKind::intro;
    state.pendingCutStart = 3;
    state = EditWorkspaceEvents::shotChosen(s, state, f.shots[0]);
    EXPECT_FALSE(state.selectedSlideKind);
    EXPECT_TRUE(state.previewIsPlaying);
    state = EditWorkspaceEvents::shotChosen(s, state, f.shots[3]);
    EXPECT_FALSE(state.previewIsPlaying);
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 0.5);
    EXPECT_EQ(state.pendingCutStart, 3);  // not touched by a shot change
    // A pending cut start refers to a time in the take, so it is dropped by the event for a
    // changed take, separately from the choice of a shot.
    state = EditWorkspaceEvents::selectedTakeChanged(s, state);
    EXPECT_FALSE(state.pendingCutStart);

    // Removing the selected last shot of three selects the new last one.
    Fixture after = f;
    after.project.editDecisions.pop_back();
    // 3 is the trim in of none of the shots, so a moved playhead cannot be mistaken for an
    // untouched one.
    state.playheadSeconds = 3;
    // The event gets the snapshots from before and after the removal. The new selection is shot 2,
    // and the playhead goes to its trim in at 2 seconds.
    EditWorkspaceState removed = EditWorkspaceEvents::shotRemoved(s, after.snapshot(), state, f.shots[3]);
    EXPECT_EQ(removed.selectedShotID, f.shots[2]);
    EXPECT_DOUBLE_EQ(removed.playheadSeconds, 2);
    // Removing another shot keeps selection and playhead.
    Fixture other = f;
    other.project.editDecisions.erase(other.project.editDecisions.begin());
    EditWorkspaceState kept = EditWorkspaceEvents::shotRemoved(s, other.snapshot(), state, f.shots[0]);
    EXPECT_EQ(kept, state);
    // Removing the only shot: no selection, playhead 0.
    Fixture one;
    one.clip(1, 2, 3);
    Fixture none = one;
    none.project.editDecisions.clear();
    // Displaying the clip places the playhead at its trim in, 2, so the 0 at the end is a real
    // reset.
    EditWorkspaceState only = EditWorkspaceEvents::displayed(one.snapshot(), {});
    only = EditWorkspaceEvents::shotRemoved(one.snapshot(), none.snapshot(), only, one.shots[1]);
    EXPECT_FALSE(only.selectedShotID);
    EXPECT_DOUBLE_EQ(only.playheadSeconds, 0);
}

// With this preset the ingredients shot plays as a cycle, and the playhead counts from the start
// of the cycle. While the source trim is being edited it counts in seconds of the take instead, so
// switching modes has to move it.
TEST(EditWorkspaceEvents, IngredientCycleModeAndSourceTrim) {
    Fixture f;
    f.clip(1, 2, 9);
    VisualPreset preset = testing::makePreset();
    const EditSnapshot s = f.snapshot(preset);
    EditWorkspaceState state = EditWorkspaceEvents::displayed(s, {});
    ASSERT_TRUE(EditWorkspaceEvents::isCycleMode(s, state));
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 0);
    const double cycle = s.ingredientCycleDuration(s.selectedShot(state.selectedShotID));
    // The cycle lasts as long as the trimmed clip, 9 - 2 = 7 seconds.
    EXPECT_DOUBLE_EQ(cycle, 7);

    // Play at the end of the cycle restarts from 0.
    state.playheadSeconds = cycle - 0.02;
    state = EditWorkspaceEvents::playPressed(s, state);
    EXPECT_TRUE(state.previewIsPlaying);
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 0);
    state = EditWorkspaceEvents::playPressed(s, state);
    EXPECT_FALSE(state.previewIsPlaying);

    // Playback is switched on first so that the pause made by the toggle can be observed.
    state.previewIsPlaying = true;
    state = EditWorkspaceEvents::sourceTrimToggled(s, state);
    EXPECT_TRUE(state.ingredientSourceEditing);
    EXPECT_FALSE(state.previewIsPlaying);
    // The playhead moves from cycle time to the clip's trim in within the take. Toggling back
    // returns it to 0, the start of the cycle.
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 2);
    EXPECT_FALSE(EditWorkspaceEvents::isCycleMode(s, state));
    state = EditWorkspaceEvents::sourceTrimToggled(s, state);
    EXPECT_DOUBLE_EQ(state.playheadSeconds, 0);
}

}  // namespace
}  // namespace ovenquill
