// The editor's previews: a take played as edited, one clip framed as the
// export frames it, and the two-clip plan of a transition preview.

#include "OvenquillExport/PreviewCompositions.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovenquill {
namespace {

using namespace testing;

// Checks the compositions behind the editor's previews, mostly by comparing numbers rather than
// pictures. ClipPreviewSource must map preview time back to the kept ranges of a take, and
// PreviewFraming must place a clip as the export composition does, for still and moving clips. The
// TransitionPreviewPlan tests build projects through ProjectFixture, which adds linked shots,
// takes and edit decisions, and then inspect the returned two-clip plan for its trims, transition,
// motion and size. Small movies are written only for the tests that read media.
TEST(ClipPreviewSource, JoinsTheKeptRangesWithoutGaps) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.frames = 300;
    writeMovie(folder / "take.mov", movie);
    // The range 5 to 5 is empty and 7 to 4 runs backwards, so both drop out. What remains is 2 to
    // 5 and 8 to 9, which is 3 + 1 = 4 seconds.
    auto source = ClipPreviewSource::make(folder / "take.mov", {{2, 5}, {5, 5}, {7, 4}, {8, 9}});
    EXPECT_DOUBLE_EQ(source.duration(), 4);
    EXPECT_FALSE(source.hasAudio());
    // Each range includes its start but not its end. Preview time 2.9 is 2 + 2.9 = 4.9 in the
    // take, while 3.0 already belongs to the second range and jumps to 8. The total length of 4.0
    // and times below zero have no source time.
    struct Case {
        double at;
        std::optional<double> source;
    } cases[] = {{0, 2}, {2.9, 4.9}, {3.0, 8}, {3.5, 8.5}, {4.0, std::nullopt}, {-0.1, std::nullopt}};
    for (const auto& c : cases) {
        auto got = source.sourceTime(c.at);
        // Has to be an assertion that stops the test, because a mismatch leaves nothing to compare
        // below.
        ASSERT_EQ(got.has_value(), c.source.has_value()) << c.at;
        if (got) {
            EXPECT_NEAR(*got, *c.source, 1e-9) << c.at;
        }
    }

    // A recording with sound only must be refused, and the message names the file without its
    // folder.
    writeAudio(folder / "voice.m4a", TestAudio{});
    try {
        ClipPreviewSource::make(folder / "voice.m4a", {{0, 1}});
        FAIL() << "no video";
    } catch (const PublishingPackError& e) {
        EXPECT_EQ(std::string(e.what()), "A selected recording has no video track: voice.m4a");
    }
}

// Describes a track without a file behind it, since the clamping test only computes a placement.
VideoTrackInfo landscapeVideo() {
    VideoTrackInfo v;
    v.width = 1920;
    v.height = 1080;
    return v;
}

// Shifts are in pixels and the other parts are ratios, so shifts get a tolerance a thousand times
// wider: 0.001 against 0.000001. A NaN in either transform makes the comparison false, so it
// cannot pass as equal.
bool sameTransform(const QTransform& a, const QTransform& b, double tolerance = 1e-6) {
    return std::abs(a.m11() - b.m11()) < tolerance && std::abs(a.m12() - b.m12()) < tolerance &&
           std::abs(a.m21() - b.m21()) < tolerance && std::abs(a.m22() - b.m22()) < tolerance &&
           std::abs(a.dx() - b.dx()) < tolerance * 1000 && std::abs(a.dy() - b.dy()) < tolerance * 1000;
}

TEST(PreviewFraming, ClampsItsInputs) {
    const VideoTrackInfo video = landscapeVideo();
    PreviewFramingInput base;
    base.targetWidth = 360;
    base.targetHeight = 640;
    // Starts from a fresh copy of base on each call, so one case cannot affect the next.
    auto transform = [&](auto change) {
        PreviewFramingInput input = base;
        change(input);
        return PreviewFraming::placement(video, input, 4).transformAt(0);
    };
    // The two edits of a case must lead to the same transform: one sets a value out of range, the
    // other the limit it is clamped to. Zoom stays within 1 to 2.5, format scale goes up to 3 and
    // rotation up to 20 degrees. NaN ends at the upper limit for zoom and rotation, not at the
    // neutral value.
    struct Case {
        std::function<void(PreviewFramingInput&)> given, same;
    } cases[] = {
        {[](auto& i) { i.digitalZoomFactor = 0.5; }, [](auto& i) { i.digitalZoomFactor = 1; }},
        {[](auto& i) { i.digitalZoomFactor = 4; }, [](auto& i) { i.digitalZoomFactor = 2.5; }},
        {[](auto& i) { i.digitalZoomFactor = NAN; }, [](auto& i) { i.digitalZoomFactor = 2.5; }},
        {[](auto& i) { i.formatScale = 5; }, [](auto& i) { i.formatScale = 3; }},
        {[](auto& i) { i.rotationDegrees = 35; }, [](auto& i) { i.rotationDegrees = 20; }},
        {[](auto& i) { i.rotationDegrees = NAN; }, [](auto& i) { i.rotationDegrees = 20; }},
    };
    for (const auto& c : cases) EXPECT_TRUE(sameTransform(transform(c.given), transform(c.same)));
    PreviewFramingInput zero;
    zero.targetWidth = 0;
    zero.targetHeight = 0;
    // A target without area still gets one pixel, so later code has a valid size to work with.
    EXPECT_EQ(PreviewFraming::renderSize(zero), QSize(1, 1));
}

TEST(PreviewFraming, MatchesTheExportFramingAtSampledTimes) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frames = 90;
    fs::create_directories(folder / "media");
    writeMovie(folder / "media/take.mov", movie);
    // The preview gets its track details from the same file the export composition opens, so both
    // start from the same picture size.
    const VideoTrackInfo video = *probeMedia(folder / "media/take.mov", "take.mov").video;

    for (ClipMotionStyle style : {ClipMotionStyle::none, ClipMotionStyle::gentlePushIn, ClipMotionStyle::gentlePullOut,
                                  ClipMotionStyle::panLeft, ClipMotionStyle::panRight}) {
        RenderClip clip = makeClip(Uuid::random(), "media/take.mov", 0, 3);
        // Zoom, rotation, scale and offsets are all away from neutral, so leaving one out on
        // either side would show. The zoom, rotation and scale are also inside the clamping limits
        // tested above, so clamping does not hide a difference.
        clip.digitalZoomFactor = 1.4;
        clip.rotationDegrees = 7;
        clip.motionStyle = style;
        AspectReframe reframe;
        // Has to equal the aspect of the target passed to makeTarget, so that the reframe applies
        // to this composition.
        reframe.aspect = VideoAspect::portrait4x5;
        reframe.scale = 1.3;
        reframe.offsetX = 0.4;
        reframe.offsetY = -0.6;
        reframe.rotationDegrees = 0.0;
        clip.aspectReframes = std::vector<AspectReframe>{reframe};
        RenderOptions options;
        options.scenes = fullFrameScenes();
        const RenderComposition composition =
            AspectVideoRenderer::makeComposition(makePlan({clip}), makeTarget(512, 640, VideoAspect::portrait4x5),
                                                 fullFramePreset(), folder.path(), options);
        // Refers into composition, which therefore has to stay alive until the comparisons are
        // done.
        const LayerPlacement& exported = composition.video.pieces[0].footage->layer;

        PreviewFramingInput input;
        input.targetWidth = 512;
        input.targetHeight = 640;
        input.digitalZoomFactor = 1.4;
        input.rotationDegrees = 7;
        input.formatScale = 1.3;
        input.formatOffsetX = 0.4;
        input.formatOffsetY = -0.6;
        input.motionStyle = style;
        // The length of 3 is the clip's own, from 0 to 3. Motion progresses over the clip, so
        // another length would shift the two apart for the moving styles.
        const LayerPlacement preview = PreviewFraming::placement(video, input, 3);
        // Includes both ends of the clip, where a motion starts and finishes.
        for (double t : {0.0, 0.7, 1.5, 2.9, 3.0})
            EXPECT_TRUE(sameTransform(preview.transformAt(t), exported.transformAt(t)))
                << enumString(style) << " at " << t;
    }
}

// --- Transition preview plans ---------------------------------------------------------

struct ProjectFixture {
    ProductionProject project;

    ProjectFixture() {
        project.identity.id = Uuid::random();
        project.recipe.title = "Soup";
        project.recipe.slug = "soup";
        // Removes whatever shots a new project starts with, so the timeline holds just those added
        // through shot().
        project.shotPlan.shots.clear();
        project.exportSettings.videoAspects = {VideoAspect::vertical9x16};
        // Far above the 2,000,000 expected in the preview's target, so the test can tell that the
        // preview does not take over the project's rate.
        project.exportSettings.videoBitrate = 12'000'000;
    }

    // Adds a shot, a take and an edit decision that refer to each other by id. The order of calls
    // is the order of the shots. The media path is only a name, as no file is written for it. The
    // returned shot is a copy that tests use for its id.
    Shot shot(ShotPurpose purpose, const std::string& title, double length,
              const std::vector<std::pair<double, double>>& cuts = {}) {
        Shot s;
        s.id = Uuid::random();
        s.purpose = purpose;
        s.title = title;
        s.prompt = "Film it.";
        project.shotPlan.shots.push_back(s);
        Take take;
        take.id = Uuid::random();
        take.shotID = s.id;
        take.relativeMediaPath = "media/" + title + ".mov";
        take.duration = seconds(length);
        project.takes.push_back(take);
        EditDecision d;
        d.id = Uuid::random();
        d.shotID = s.id;
        d.selectedTakeID = take.id;
        d.trimIn = seconds(0);
        d.trimOut = seconds(length);
        // Without cuts the optional list stays unset instead of being an empty list.
        if (!cuts.empty()) {
            d.cuts.emplace();
            for (auto [a, b] : cuts) d.cuts->push_back({Uuid::random(), seconds(a), seconds(b)});
        }
        project.editDecisions.push_back(d);
        return s;
    }
};

TEST(TransitionPreviewPlan, PicksTheJoinAndShortensAroundIt) {
    ProjectFixture f;
    const Shot hook = f.shot(ShotPurpose::hook, "hook", 3);
    // The cut from 4 to 5 leaves two kept pieces, 0 to 4 and 5 to 10. The second is the one that
    // meets the next shot.
    const Shot first = f.shot(ShotPurpose::instruction, "first", 10, {{4, 5}});
    const Shot second = f.shot(ShotPurpose::instruction, "second", 1.5);
    const ProductionProject before = f.project;

    RenderPlan plan = TransitionPreviewPlan::make(f.project, makePreset(), second.id,
                                                  VideoTransitionStyle::softDissolve, 3, VideoAspect::vertical9x16);
    EXPECT_EQ(f.project, before) << "the project is not changed";
    ASSERT_EQ(plan.clips.size(), 2u);
    // The outgoing clip is the last kept piece of its shot, cut to its last 2.4 s.
    EXPECT_EQ(plan.clips[0].shotID, first.id);
    // From the piece that runs from 5 to 10 only the last 2.4 s are used, so it starts at 7.6.
    EXPECT_NEAR(plan.clips[0].trimIn.seconds(), 10 - 2.4, 1e-9);
    EXPECT_NEAR(plan.clips[0].trimOut.seconds(), 10, 1e-9);
    EXPECT_EQ(plan.clips[1].shotID, second.id);
    // The incoming clip is shorter than 2.4 s and is kept whole.
    EXPECT_NEAR(plan.clips[1].trimOut.seconds(), 1.5, 1e-9);
    EXPECT_EQ(plan.clips[1].transitionStyle, VideoTransitionStyle::softDissolve);
    // The 3 s asked for are more than this preview allows, and 1.2 s are stored instead.
    EXPECT_EQ(plan.clips[1].transitionDuration, 1.2);
    EXPECT_EQ(plan.introDurationSeconds, 0);
    EXPECT_EQ(plan.outroDurationSeconds, 0);
    EXPECT_TRUE(plan.audioTracks.empty());
    ASSERT_EQ(plan.targets.size(), 1u);
    // The preview uses its own small target: the longer side is 640 here and in the three aspects
    // below.
    EXPECT_EQ(plan.targets[0], (RenderTarget{VideoAspect::vertical9x16, 360, 640, 2'000'000}));

    struct Size {
        VideoAspect aspect;
        int64_t w, h;
    } sizes[] = {{VideoAspect::portrait4x5, 512, 640},
                 {VideoAspect::square1x1, 640, 640},
                 {VideoAspect::landscape16x9, 640, 360}};
    for (const auto& s : sizes) {
        // A duration that is not a number falls back to 0.45 s. One that is too short, such as the
        // 0.05 tested afterwards, is raised to 0.15 s.
        auto p =
            TransitionPreviewPlan::make(f.project, makePreset(), second.id, VideoTransitionStyle::cut, NAN, s.aspect);
        EXPECT_EQ(p.targets[0].width, s.w);
        EXPECT_EQ(p.targets[0].height, s.h);
        EXPECT_EQ(p.clips[1].transitionDuration, 0.45);
    }
    EXPECT_EQ(TransitionPreviewPlan::make(f.project, makePreset(), second.id, VideoTransitionStyle::cut, 0.05,
                                          VideoAspect::square1x1)
                  .clips[1]
                  .transitionDuration,
              0.15);

    // Theme default: no style or duration of the incoming clip's own.
    auto theme = TransitionPreviewPlan::make(f.project, makePreset(), second.id, VideoTransitionStyle::themeDefault,
                                             0.5, VideoAspect::square1x1);
    // Both stay unset, which leaves the choice to the preset, even though 0.5 s was passed in.
    EXPECT_FALSE(theme.clips[1].transitionStyle);
    EXPECT_FALSE(theme.clips[1].transitionDuration);

    // The first clip on the timeline as the incoming shot: two instruction shots instead.
    auto fallback = TransitionPreviewPlan::make(f.project, makePreset(), hook.id, VideoTransitionStyle::pushLeft, 0.5,
                                                VideoAspect::square1x1);
    // Nothing comes before the hook, so it has no join of its own to show.
    EXPECT_EQ(fallback.clips[0].shotID, first.id);
    EXPECT_EQ(fallback.clips[1].shotID, second.id);
}

TEST(TransitionPreviewPlan, MotionRangesAndOneShotOnly) {
    ProjectFixture f;
    f.shot(ShotPurpose::instruction, "long", 10);
    const Shot shortShot = f.shot(ShotPurpose::instruction, "short", 1.5);
    for (auto& d : f.project.editDecisions) d.motionStyle = ClipMotionStyle::gentlePushIn;
    auto plan = TransitionPreviewPlan::make(f.project, makePreset(), shortShot.id, VideoTransitionStyle::softDissolve,
                                            0.5, VideoAspect::square1x1);
    ASSERT_EQ(plan.clips.size(), 2u);
    // The piece starts at 7.6 of 10 seconds, so its motion resumes at 0.76 and the zoom does not
    // start over. The default of -1 makes a missing value fail.
    EXPECT_NEAR(plan.clips[0].motionStartProgress.value_or(-1), 0.76, 1e-9);
    EXPECT_NEAR(plan.clips[0].motionEndProgress.value_or(1), 1, 1e-9);
    // A missing start counts as 0 here, the beginning of the motion, so either form passes.
    EXPECT_NEAR(plan.clips[1].motionStartProgress.value_or(0), 0, 1e-9);
    EXPECT_NEAR(plan.clips[1].motionEndProgress.value_or(-1), 1, 1e-9);
    EXPECT_NEAR(plan.clips[1].trimOut.seconds() - plan.clips[1].trimIn.seconds(), 1.5, 1e-9);

    ProjectFixture single;
    // The cut splits this shot into two pieces, but both belong to the same shot and do not count
    // as a join between shots.
    const Shot only = single.shot(ShotPurpose::instruction, "only", 6, {{2, 3}});
    try {
        TransitionPreviewPlan::make(single.project, makePreset(), only.id, VideoTransitionStyle::cut, 0.5,
                                    VideoAspect::square1x1);
        FAIL();
    } catch (const PublishingPackError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Video export failed: Select footage for two different shots to preview a transition.");
    }
}

}  // namespace
}  // namespace ovenquill
