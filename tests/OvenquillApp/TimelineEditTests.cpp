// Timeline slots, clip edits, the choice of a take and transitions.

#include "FilmingTestSupport.h"

#include <limits>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

using TimelineEditTest = FilmingTest;

// Non-finite input for the edit calls below. Trims, cuts and reframes ignore such a value and keep
// what they had, while a transition duration falls back to 0.45.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// --- Slots -------------------------------------------------------------------------

TEST_F(TimelineEditTest, AddingAShotGivesItOneSlotAndReportsEachTime) {
    // The same shot is added twice: the list still holds one slot, yet the second call sets the
    // status line again. A slot is separate from a clip, so editDecisions stays empty, and both
    // the unsaved flag and the file show that the call has saved.
    Uuid hook = shotTitled("Hook").id;
    timeline().addShotToTimeline(hook);
    timeline().addShotToTimeline(hook);
    EXPECT_EQ(project().timelineSlotShotIDs, std::vector<Uuid>{hook});
    EXPECT_EQ(model->statusMessage(), "Added a recording slot for Hook. Import a clip or record it when ready.");
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(onDisk().timelineSlotShotIDs, std::vector<Uuid>{hook});
    EXPECT_TRUE(project().editDecisions.empty());
}

TEST_F(TimelineEditTest, RecordingSlotsAreNumberedByHowManyExist) {
    // The returned id is that of a newly made shot, which is also what the slot list stores. New
    // shots go to the end of the plan, so after two calls the first one sits second from last.
    Uuid first = timeline().addTimelineRecordingSlot();
    EXPECT_EQ(model->statusMessage(), "Added Recording Slot 1. Import a clip or refine it in the Filming Plan.");
    Uuid second = timeline().addTimelineRecordingSlot();
    EXPECT_EQ(shots()[shots().size() - 2].title.str(), "Recording Slot 1");
    EXPECT_EQ(shots().back().title.str(), "Recording Slot 2");
    EXPECT_EQ(shots().back().prompt.str(), "Import or record a clip for this timeline slot.");
    EXPECT_EQ(project().timelineSlotShotIDs, (std::vector<Uuid>{first, second}));
    EXPECT_EQ(onDisk().timelineSlotShotIDs, (std::vector<Uuid>{first, second}));
}

TEST_F(TimelineEditTest, RemovingFromTheEditDropsSlotAndClipButNotTheShotOrTakes) {
    Uuid hook = shotTitled("Hook").id;
    // Gives the shot one 3 s take and a clip that uses it, so the removal has a slot, a clip and a
    // recording to tell apart.
    shotWithClip(hook, 3);
    timeline().removeShotFromTimeline(hook);
    EXPECT_TRUE(project().timelineSlotShotIDs.empty());
    EXPECT_TRUE(project().editDecisions.empty());
    EXPECT_EQ(project().takes.size(), 1u);
    EXPECT_EQ(shots().size(), 7u);
    EXPECT_EQ(model->statusMessage(),
              "Removed Hook from the edit. Its recordings and filming-plan setup are unchanged.");

    // A marker text: if the second removal reported anything, it would be overwritten.
    model->showStatus("before");
    timeline().removeShotFromTimeline(hook);  // neither slot nor clip
    EXPECT_EQ(model->statusMessage(), "before");
}

TEST_F(TimelineEditTest, AFailedSaveKeepsTheFailureInTheStatusLine) {
    Uuid hook = shotTitled("Hook").id;
    // A folder in place of project.json makes the save fail while the change in memory still goes
    // through. The success message for the new slot must then not cover "Action failed.", and the
    // change stays marked as unsaved.
    fs::remove(package / "project.json");
    fs::create_directory(package / "project.json");  // the write cannot replace a folder
    timeline().addShotToTimeline(hook);
    EXPECT_EQ(model->statusMessage(), "Action failed.");
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_TRUE(model->session().hasUnsavedChanges());
}

// --- Trim -----------------------------------------------------------------------------

TEST_F(TimelineEditTest, TrimIsClampedToTheTakeAndKeepsAMinimumLength) {
    Uuid hook = shotTitled("Hook").id;
    struct Case {
        const char* name;
        // startIn and startOut are the trim stored before the call. An empty in or out means that
        // the caller leaves that edge alone.
        double startIn, startOut;
        std::optional<double> in, out;
        double expectIn, expectOut;
    };
    // The take is 10 s long and the two edges stay at least 0.05 s apart. When they would cross,
    // the edge being moved gives way: in 9 against out 8 becomes 7.95, and out 2 against in 4
    // becomes 4.05. A stored trim beyond the take is pulled back first, so with 20 to 25 stored, a
    // new out of 5 meets an in of 9.95 and ends at 10.
    const std::vector<Case> cases = {
        {"in before zero", 1, 8, -1, {}, 0, 8},
        {"in past out", 1, 8, 9, {}, 7.95, 8},
        {"out past the take", 1, 8, {}, 12, 1, 10},
        {"out before in", 4, 8, {}, 2, 4, 4.05},
        {"both", 0, 10, 2, 6, 2, 6},
        {"NaN in refused", 1, 8, nan, {}, 1, 8},
        {"infinite out refused", 1, 8, {}, inf, 1, 8},
        // Stored trims past the take's end, as a hand-edited document may hold.
        {"stored out past the end, new in", 1, 25, 2, {}, 2, 10},
        {"stored trim past the end, new in", 20, 25, 3, {}, 3, 10},
        {"stored trim past the end, new out", 20, 25, {}, 5, 9.95, 10},
        {"stored in after out, new out", 9, 2, {}, 6, 8.95, 9},
    };
    shotWithClip(hook, 10);
    for (const Case& c : cases) {
        // Writes the starting trim straight into the project, past the limits of setTrim. This
        // allows impossible starting values and keeps each row independent of the one before.
        model->session().mutateProject([&](ProductionProject& p) {
            p.editDecisions[0].trimIn = MediaTime::fromSeconds(c.startIn);
            p.editDecisions[0].trimOut = MediaTime::fromSeconds(c.startOut);
        });
        timeline().setTrim(hook, c.in, c.out);
        EXPECT_NEAR(clipOf(hook)->trimIn.seconds(), c.expectIn, 1e-9) << c.name;
        EXPECT_NEAR(clipOf(hook)->trimOut.seconds(), c.expectOut, 1e-9) << c.name;
        // Comparing seconds alone would miss a change of timescale. At 600 units per second the
        // 0.05 s minimum is exactly 30 units, so the expected values are met without rounding.
        EXPECT_EQ(clipOf(hook)->trimIn.timescale, 600) << c.name;
    }
}

TEST_F(TimelineEditTest, TrimWithoutClipOrWithAMissingTakeChangesNothing) {
    Uuid hook = shotTitled("Hook").id;
    ProductionProject before = project();
    timeline().setTrim(hook, 1, 2);
    EXPECT_EQ(project(), before);
    shotWithClip(hook, 5);
    // The clip stays but the take it points to is gone, so there is no length to limit the trim
    // by. The project is copied again afterwards because this step changes it too.
    model->session().mutateProject([](ProductionProject& p) { p.takes.clear(); });
    before = project();
    timeline().setTrim(hook, 1, 2);
    EXPECT_EQ(project(), before);
}

// --- Cuts -------------------------------------------------------------------------------

TEST_F(TimelineEditTest, CutsAreOrderedClippedToTheTrimAndSortedByStart) {
    Uuid hook = shotTitled("Hook").id;
    shotWithClip(hook, 10);
    // The trim of 1 to 9 s sets the limits for the cuts: 0 to 2 becomes 1 to 2, and 8.5 to 20
    // becomes 8.5 to 9. They are added with starts 3, 1 and 8.5 but stored as 1, 3 and 8.5.
    timeline().setTrim(hook, 1, 9);
    timeline().addCut(hook, 5, 3);     // reversed
    timeline().addCut(hook, 0, 2);     // shortened to the trim
    timeline().addCut(hook, 8.5, 20);  // shortened to the trim
    const auto& cuts = *clipOf(hook)->cuts;
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_DOUBLE_EQ(cuts[0].start.seconds(), 1);
    EXPECT_DOUBLE_EQ(cuts[0].end.seconds(), 2);
    EXPECT_DOUBLE_EQ(cuts[1].start.seconds(), 3);
    EXPECT_DOUBLE_EQ(cuts[1].end.seconds(), 5);
    EXPECT_DOUBLE_EQ(cuts[2].end.seconds(), 9);
    EXPECT_EQ(onDisk().editDecisions[0].cuts->size(), 3u);

    // The modification time in the saved file shows whether a call wrote anything: it must stay
    // equal through the three refused cuts. The first of them, 8.97 to 12, shrinks to 8.97 to 9
    // and is too short to keep.
    double stamp = modifiedAtOnDisk();
    timeline().addCut(hook, 8.97, 12);  // 0.03 s after shortening
    timeline().addCut(hook, nan, 2);
    timeline().addCut(hook, 2, inf);
    EXPECT_EQ(clipOf(hook)->cuts->size(), 3u);
    EXPECT_EQ(modifiedAtOnDisk(), stamp);

    // The id is copied before the removal, since afterwards the same index would name the next
    // cut.
    Uuid removed = cuts[1].id;
    timeline().removeCut(hook, removed);
    EXPECT_EQ(clipOf(hook)->cuts->size(), 2u);
    // Read again so that the comparison below covers only the call with the unknown id.
    stamp = modifiedAtOnDisk();
    timeline().removeCut(hook, Uuid::random());  // not in the list: still saves
    EXPECT_GT(modifiedAtOnDisk(), stamp);
}

// --- Motion and reframes ------------------------------------------------------------------

TEST_F(TimelineEditTest, ReframeValuesAreClampedAndMissingOnesTakeTheirBase) {
    Uuid hook = shotTitled("Hook").id;
    shotWithClip(hook, 5);
    const VideoAspect aspect = VideoAspect::vertical9x16;
    struct Case {
        const char* name;
        std::optional<double> scale, x, y, rotation;
        AspectReframe expected;
    };
    // Unlike the trim table, these rows build on one another, so their order matters: the x of 0.3
    // from the first row lasts until the fourth sets it to 1. Values left out keep what is stored,
    // or start from scale 1 and zero offsets and rotation. Scale is held within 1 to 3 and offsets
    // within -1 to 1, and a rotation of 20 is cut to 15.
    const std::vector<Case> cases = {
        {"only x on nothing", {}, 0.3, {}, {}, {aspect, 1, 0.3, 0, 0.0}},
        {"scale 5", 5, {}, {}, {}, {aspect, 3, 0.3, 0, 0.0}},
        {"scale 0.5", 0.5, {}, {}, {}, {aspect, 1, 0.3, 0, 0.0}},
        {"offsets 2 and -2", {}, 2, -2, {}, {aspect, 1, 1, -1, 0.0}},
        {"rotation 20", {}, {}, {}, 20, {aspect, 1, 1, -1, 15.0}},
        {"NaN refused", nan, {}, {}, {}, {aspect, 1, 1, -1, 15.0}},
    };
    for (const Case& c : cases) {
        timeline().setAspectReframe(hook, aspect, c.scale, c.x, c.y, c.rotation);
        // Repeated calls for one aspect update its single entry instead of adding more.
        ASSERT_EQ(clipOf(hook)->aspectReframes->size(), 1u) << c.name;
        EXPECT_EQ(clipOf(hook)->aspectReframes->front(), c.expected) << c.name;
    }
    EXPECT_TRUE(model->session().hasUnsavedChanges());  // dragging never writes

    // A second aspect gets its own entry, so the reset can be seen to drop one and leave the
    // other. Unlike setting a reframe, resetting saves, which also clears the unsaved flag left by
    // the loop.
    timeline().setAspectReframe(hook, VideoAspect::square1x1, 2, {}, {}, {});
    timeline().resetAspectReframe(hook, aspect);
    EXPECT_FALSE(model->session().hasUnsavedChanges());
    EXPECT_EQ(clipOf(hook)->aspectReframes->size(), 1u);
    // With no entry left for this aspect, the lookup still answers with the neutral scale.
    EXPECT_EQ(clipOf(hook)->reframe(aspect).scale, 1);

    timeline().setMotionStyle(hook, ClipMotionStyle::panLeft);
    EXPECT_EQ(onDisk().editDecisions[0].motionStyle, ClipMotionStyle::panLeft);
}

// --- Take choice ----------------------------------------------------------------------------

TEST_F(TimelineEditTest, ChoosingAnotherTakeGivesAFreshClipAndReChoosingKeepsTheEdit) {
    Uuid hook = shotTitled("Hook").id;
    Uuid outro = shotTitled("Outro").id;
    // Outro takes the first slot so that the order means something: Hook's slot is appended after
    // it, and changing Hook's take later must not move it.
    timeline().addShotToTimeline(outro);
    Take first = shotWithClip(hook, 10);
    EXPECT_EQ(project().timelineSlotShotIDs, (std::vector<Uuid>{outro, hook}));
    // Trim, cut, reframe and transition are all set away from their defaults, so anything carried
    // over to the next take's clip would show.
    timeline().setTrim(hook, 1, 8);
    timeline().addCut(hook, 2, 3);
    timeline().setAspectReframe(hook, VideoAspect::vertical9x16, 2, {}, {}, {});
    timeline().setShotTransition(hook, VideoTransitionStyle::softDissolve, 0.5);

    // The same take again: nothing changes.
    EditDecision edited = *clipOf(hook);
    timeline().selectTake(first);
    EXPECT_EQ(*clipOf(hook), edited);

    Take second = addTake(hook, 6);
    timeline().selectTake(second);
    // The new take replaces the shot's clip; a second one is not added beside it.
    ASSERT_EQ(project().editDecisions.size(), 1u);
    const EditDecision& clip = project().editDecisions[0];
    EXPECT_EQ(clip.selectedTakeID, second.id);
    EXPECT_EQ(clip.trimIn, MediaTime(0, 600));
    EXPECT_EQ(clip.trimOut, second.duration);
    // Cuts and reframes are present but empty, which differs from being absent: an unset optional
    // would not equal an empty vector.
    EXPECT_EQ(clip.cuts, std::vector<ClipCut>{});
    EXPECT_EQ(clip.aspectReframes, std::vector<AspectReframe>{});
    EXPECT_EQ(clip.motionStyle, ClipMotionStyle::none);
    EXPECT_FALSE(clip.transitionStyle);
    EXPECT_EQ(project().timelineSlotShotIDs, (std::vector<Uuid>{outro, hook}));
    EXPECT_FALSE(model->session().hasUnsavedChanges());
}

TEST_F(TimelineEditTest, MediaURLResolvesInsideThePackageOnly) {
    Take take = addTake(shotTitled("Hook").id, 1, "media/originals/a/take-001.mov");
    EXPECT_EQ(timeline().mediaURL(take), package / "media/originals/a/take-001.mov");
    // The stored path now climbs out of the package folder, and the result is no path at all
    // instead of one pointing elsewhere.
    take.relativeMediaPath = "../../etc/passwd";
    EXPECT_FALSE(timeline().mediaURL(take));
}

// --- Transitions ----------------------------------------------------------------------------

TEST_F(TimelineEditTest, TransitionDurationsAreBoundedAndThemeDefaultStoresNothing) {
    struct Case {
        VideoTransitionStyle style;
        double duration;
        std::optional<VideoTransitionStyle> expectStyle;
        std::optional<double> expectDuration;
    };
    // Finite durations are held within 0.15 to 1.2 s. Infinity is not treated as a large number:
    // it gives 0.45 like NaN, not 1.2. The themeDefault row comes last, so it must also clear the
    // style and duration stored by the row before it.
    const std::vector<Case> cases = {
        {VideoTransitionStyle::softDissolve, 2.0, VideoTransitionStyle::softDissolve, 1.2},
        {VideoTransitionStyle::pushLeft, 0.05, VideoTransitionStyle::pushLeft, 0.15},
        {VideoTransitionStyle::cut, inf, VideoTransitionStyle::cut, 0.45},
        {VideoTransitionStyle::dipToBlack, nan, VideoTransitionStyle::dipToBlack, 0.45},
        {VideoTransitionStyle::themeDefault, 0.8, std::nullopt, std::nullopt},
    };
    Uuid hook = shotTitled("Hook").id;
    shotWithClip(hook, 4);
    for (const Case& c : cases) {
        // The recipe-wide setter and the per-clip setter share the same limits, and reading both
        // results from disk shows that each one saves.
        timeline().setRecipeTransition(c.style, c.duration);
        EXPECT_EQ(onDisk().style.transitionStyle, c.expectStyle);
        EXPECT_EQ(onDisk().style.transitionDuration, c.expectDuration);
        timeline().setShotTransition(hook, c.style, c.duration);
        EXPECT_EQ(onDisk().editDecisions[0].transitionStyle, c.expectStyle);
        EXPECT_EQ(onDisk().editDecisions[0].transitionDuration, c.expectDuration);
    }
}

TEST_F(TimelineEditTest, ShotTransitionChangesOnlyTheFirstClipAndNeedsOne) {
    Uuid hook = shotTitled("Hook").id;
    // Without a clip there is nowhere to store the transition, so the call must neither save nor
    // create a clip.
    double stamp = modifiedAtOnDisk();
    timeline().setShotTransition(hook, VideoTransitionStyle::cut, 0.5);
    EXPECT_EQ(modifiedAtOnDisk(), stamp);
    EXPECT_TRUE(project().editDecisions.empty());

    Take take = shotWithClip(hook, 4);
    // Adds a second clip of the same shot directly to the project, to show that only the first
    // match receives the transition.
    model->session().mutateProject(
        [&](ProductionProject& p) { p.editDecisions.push_back(TimelineActions::fullLengthClip(take)); });
    timeline().setShotTransition(hook, VideoTransitionStyle::focusFade, 0.5);
    EXPECT_EQ(project().editDecisions[0].transitionStyle, VideoTransitionStyle::focusFade);
    EXPECT_FALSE(project().editDecisions[1].transitionStyle);
}

}  // namespace
}  // namespace ovenquill
