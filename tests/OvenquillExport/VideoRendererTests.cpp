/*
 * Checks how a plan of clips, slides and added sound becomes a composition and then a finished
 * MP4. Some tests call makeComposition and read the resulting timings, transforms, opacity ramps
 * and sound segments as plain numbers, without encoding anything. Others go through
 * Package::render, then decode the written file and sample colours, audio levels or stream
 * properties at chosen times. Package gives a test its own temporary folder, in which media must
 * be written before a plan refers to it, because plans carry paths relative to that folder.
 * Expected values follow from trims, slide lengths and 30 frames a second, so changing one of
 * those in a test usually means working out its sample times again.
 */
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"
#include "OvenquillPresets/PresetValidation.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

// Rendered colours come back through lossy YUV video coding, so the tests compare them with near()
// and not for equality. The values are far enough apart that a wrong clip cannot pass for the
// right one.
const QColor red(220, 30, 30);
const QColor blue(30, 40, 220);
const QColor green(30, 200, 60);
const QColor black(0, 0, 0);

// A project package folder with small movies and sounds made on demand.
class Package {
public:
    const fs::path& path() const { return folder_.path(); }
    fs::path operator/(const std::string& name) const { return folder_ / name; }

    // Returns the path relative to the package, not the file's full path, because that is the form
    // clips store and the renderer resolves against the package folder.
    std::string movie(const std::string& name, const TestMovie& movie) {
        fs::path file = folder_ / ("media/originals/" + name);
        fs::create_directories(file.parent_path());
        writeMovie(file, movie);
        return "media/originals/" + name;
    }

    // The length is turned into whole frames at 30 a second, so 1.0 gives 30 frames and 12.0 gives
    // 360. A length that is not a multiple of 1/30 s is rounded to the nearest frame.
    std::string solidMovie(const std::string& name, QColor colour, double seconds = 1.0, bool audio = false) {
        TestMovie m;
        m.frames = static_cast<int>(std::lround(seconds * 30));
        m.paint = solid(colour);
        m.audio = audio;
        return movie(name, m);
    }

    // Added sounds go to a folder of their own, apart from the movies, and like movie() this
    // returns the package-relative path that a track stores.
    std::string sound(const std::string& name, const TestAudio& audio) {
        fs::path file = folder_ / ("media/audio/" + name);
        fs::create_directories(file.parent_path());
        writeAudio(file, audio);
        return "media/audio/" + name;
    }

    // Renders into "out/<name>" and returns its path.
    fs::path render(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                    const RenderOptions& options, const std::string& name = "video.mp4") {
        // Only the folder is made here, not the file. When rendering throws, whatever is then
        // found in "out" was left by the renderer itself, which is what the failure and cancelling
        // tests look at through outputs().
        fs::path out = folder_ / "out" / name;
        fs::create_directories(out.parent_path());
        AspectVideoRenderer::render(plan, target, preset, folder_.path(), out, options);
        return out;
    }

    // Lists everything in "out", including files under other names, so a leftover partial file
    // would show up. The names are sorted because directory iteration has no fixed order, and a
    // folder that was never created counts as empty.
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        if (!fs::exists(folder_ / "out")) return names;
        for (const auto& entry : fs::directory_iterator(folder_ / "out")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TemporaryFolder folder_;
};

// With these scene hooks and a full-frame preset the picture fills the whole target, so sample
// points can lie anywhere in it. Tests that use plain options instead get the footer band below
// the picture.
RenderOptions fullFrame() {
    RenderOptions options;
    options.scenes = fullFrameScenes();
    return options;
}

// Averages a small area around the point, which evens out coding noise in single pixels. The point
// should stay a few pixels away from any colour edge.
QColor colourAt(const fs::path& file, double t, int x, int y) { return averageColour(frameAt(file, t), x, y, 3); }

// Blends each channel linearly, with t as the share of b. For red and blue at 0.5 this gives (125,
// 35, 125).
QColor mixed(QColor a, QColor b, double t) {
    return QColor(int(std::lround(a.red() * (1 - t) + b.red() * t)),
                  int(std::lround(a.green() * (1 - t) + b.green() * t)),
                  int(std::lround(a.blue() * (1 - t) + b.blue() * t)));
}

// The angle of a transform's x axis, in degrees.
double angleOf(const QTransform& t) { return std::atan2(t.m12(), t.m11()) * 180 / M_PI; }
// The length of the transformed unit x vector. Rotation does not change it, so scale and angle can
// be checked separately on the same transform.
double scaleOf(const QTransform& t) { return std::hypot(t.m11(), t.m12()); }

// Compares the six affine components in the order m11, m12, m21, m22, dx, dy, so a failure at
// component 4 or 5 means a shift in pixels and a lower one means scale or rotation.
void expectSameTransform(const QTransform& a, const QTransform& b, const std::string& what) {
    const double av[] = {a.m11(), a.m12(), a.m21(), a.m22(), a.dx(), a.dy()};
    const double bv[] = {b.m11(), b.m12(), b.m21(), b.m22(), b.dx(), b.dy()};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(av[i], bv[i], 1e-6) << what << " component " << i;
}

// Turns the outcome of a call into text, so that one comparison covers both the message and the
// fact that something was thrown. A call that succeeds gives "(no error)", which then shows up as
// a mismatch. Exceptions not derived from std::exception pass through.
template <class F>
std::string errorText(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// --- Composition: checks, framing, motion, dips and transitions ---------------

TEST(AspectVideoRenderer, ChecksComeBeforeAnyFileIsRead) {
    // The package folder named below does not exist, so getting the message about takes shows that
    // the empty plan is noticed before the folder matters.
    RenderPlan empty = makePlan({});
    EXPECT_EQ(errorText([&] {
                  AspectVideoRenderer::makeComposition(empty, makeTarget(96, 160), makePreset(), "/no/such/package");
              }),
              "Select at least one recorded take before exporting.");

    Package package;
    std::string take = package.solidMovie("a.mov", red);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 1)});
    VisualPreset creator = fullFramePreset();
    // The hook accepts the vertical format only. The same plan and preset must therefore fail for
    // the landscape target and pass for the 96 x 160 one, whose aspect is vertical by default.
    RenderOptions options = fullFrame();
    options.scenes.supports = [](const CreativePresetDocument&, VideoAspect aspect) {
        return aspect == VideoAspect::vertical9x16;
    };
    EXPECT_EQ(errorText([&] {
                  AspectVideoRenderer::makeComposition(plan, makeTarget(160, 96, VideoAspect::landscape16x9), creator,
                                                       package.path(), options);
              }),
              "Video export failed: This creator preset was designed for a different video format. Select its "
              "matching format before exporting.");
    EXPECT_NO_THROW(AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), creator, package.path(), options));
}

TEST(AspectVideoRenderer, LaysClipsBackToBackBetweenTheSlides) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 3.0);
    Uuid shot = Uuid::random();
    // The clips last 1 s and 0.25 s and are taken from separate parts of the same take, so
    // timeline positions and source positions differ and cannot be mixed up unnoticed.
    RenderPlan plan = makePlan({makeClip(shot, take, 0.5, 1.5), makeClip(Uuid::random(), take, 2.0, 2.25)});
    // A slide of zero, negative or not-a-number length adds no piece at all. With 1.5 s and 2 s
    // slides the pieces end at 1.5, 2.5, 2.75 and 4.75.
    struct Case {
        double intro, outro;
        std::vector<std::pair<double, double>> pieces;
    } cases[] = {
        {0, 0, {{0, 1}, {1, 1.25}}},
        {-3, std::numeric_limits<double>::quiet_NaN(), {{0, 1}, {1, 1.25}}},
        {1.5, 2, {{0, 1.5}, {1.5, 2.5}, {2.5, 2.75}, {2.75, 4.75}}},
    };
    for (const auto& c : cases) {
        plan.introDurationSeconds = c.intro;
        plan.outroDurationSeconds = c.outro;
        RenderComposition composition =
            AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path());
        std::vector<std::pair<double, double>> pieces;
        for (const auto& p : composition.video.pieces) pieces.emplace_back(p.start, p.end());
        // Exact comparison works because these times are multiples of a quarter second, which a
        // double holds without rounding. Cases with other fractions would need a tolerance.
        EXPECT_EQ(pieces, c.pieces) << "intro " << c.intro;
        EXPECT_DOUBLE_EQ(composition.video.duration, c.pieces.back().second);
    }
    // Clip footage starts at its trim in.
    RenderComposition composition =
        AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path());
    // The plan still has the 1.5 s intro from the last case, so piece 0 is the slide, piece 1 the
    // first clip and piece 2 the second clip.
    EXPECT_DOUBLE_EQ(composition.video.pieces[2].footage->sourceStart, 2.0);
    EXPECT_FALSE(composition.video.pieces[0].footage);
    // A negative trim-in plays from the start of the take.
    plan.clips[0].trimIn = seconds(-0.5);
    composition = AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path());
    // The part before the start of the take is dropped and not shown as a gap: a trim from -0.5 to
    // 1.5 gives 1.5 s of footage, not 2 s.
    EXPECT_DOUBLE_EQ(composition.video.pieces[1].footage->sourceStart, 0.0);
    EXPECT_DOUBLE_EQ(composition.video.pieces[1].duration, 1.5);
}

TEST(AspectVideoRenderer, FramingLimitsAndPictureArea) {
    Package package;
    std::string take = package.solidMovie("a.mov", red);  // 160 x 90
    // Composes a plan of one clip with the given framing and returns the transform that places the
    // source picture in the frame. Nothing is rendered, so the full 1080 x 1920 target costs no
    // encoding time. An empty optional leaves that setting out of the clip.
    auto transformFor = [&](std::optional<double> zoom, std::optional<double> rotation,
                            std::optional<AspectReframe> reframe, const VisualPreset& preset = fullFramePreset()) {
        RenderClip clip = makeClip(Uuid::random(), take, 0, 1);
        clip.digitalZoomFactor = zoom;
        clip.rotationDegrees = rotation;
        if (reframe) clip.aspectReframes = std::vector<AspectReframe>{*reframe};
        RenderComposition c = AspectVideoRenderer::makeComposition(makePlan({clip}), makeTarget(1080, 1920), preset,
                                                                   package.path(), fullFrame());
        return c.video.pieces[0].footage->layer.startTransform;
    };
    auto reframe = [](double scale, double rotation, VideoAspect aspect = VideoAspect::vertical9x16) {
        AspectReframe r;
        r.aspect = aspect;
        r.scale = scale;
        r.rotationDegrees = rotation;
        return r;
    };
    // Fill takes the larger of the two ratios: 1080 / 160 is 6.75 and 1920 / 90 is about 21.33.
    // The picture is then about 3413 pixels wide and overflows at the sides.
    const double fill = 1920.0 / 90.0;  // aspect fill of 160 x 90 into 1080 x 1920
    EXPECT_NEAR(scaleOf(transformFor({}, {}, {})), fill, 1e-9);
    // The shot's zoom is held to 1 to 2.5 and the reframe's scale to 1 to 3. A value below 1 would
    // leave parts of the frame uncovered, so it counts as 1.
    expectSameTransform(transformFor(3.0, {}, {}), transformFor(2.5, {}, {}), "zoom 3 frames as 2.5");
    expectSameTransform(transformFor(0.5, {}, {}), transformFor({}, {}, {}), "zoom 0.5 frames as 1");
    expectSameTransform(transformFor({}, {}, reframe(5, 0)), transformFor({}, {}, reframe(3, 0)), "scale 5 as 3");
    expectSameTransform(transformFor({}, {}, reframe(0.5, 0)), transformFor({}, {}, {}), "scale 0.5 as 1");
    // Zoom and reframe scale multiply, here 2.0 · 1.5 = 3.0 times the fill scale, which is more
    // than the 2.5 allowed for the zoom alone.
    EXPECT_NEAR(scaleOf(transformFor(2.0, {}, reframe(1.5, 0))), fill * 3.0, 1e-9);
    // The two rotations add up, but within a limit: 15 + 10 would be 25 degrees and comes out as
    // 20, while -8 + 3 = -5 goes through unchanged.
    EXPECT_NEAR(angleOf(transformFor({}, 15.0, reframe(1, 10))), 20.0, 1e-9);
    EXPECT_NEAR(angleOf(transformFor({}, -8.0, reframe(1, 3))), -5.0, 1e-9);
    // A reframe for another aspect is ignored; the shot's zoom still applies.
    expectSameTransform(transformFor(2.0, {}, reframe(3, 10, VideoAspect::square1x1)), transformFor(2.0, {}, {}),
                        "other aspect");
    // Odd numbers from a damaged project frame as the defaults.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Such a value needs its own handling, because comparisons with it are false and an ordinary
    // range limit can let it through into the transform, where it would spoil the placement.
    expectSameTransform(transformFor(nan, nan, reframe(nan, nan)), transformFor({}, {}, {}), "not a number");

    // Without a creator layout the picture goes above the footer band.
    QTransform plain = transformFor({}, {}, {}, makePreset());
    QRectF placed = plain.mapRect(QRectF(0, 0, 160, 90));
    // For a height of 1920 the share wins over the minimum: 0.205 · 1920 = 393.6. The picture area
    // is then 1526.4 high and its centre lies at y = 763.2.
    const double footer = std::max(170.0, 0.205 * 1920);
    EXPECT_NEAR(placed.center().x(), 540, 1e-6);
    EXPECT_NEAR(placed.center().y(), (1920 - footer) / 2, 1e-6);
    EXPECT_NEAR(placed.height(), 1920 - footer, 1e-6);
}

TEST(AspectVideoRenderer, CameraMotionRampsAcrossTheClip) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 2.0);
    RenderClip clip = makeClip(Uuid::random(), take, 0, 2);
    RenderPlan plan = makePlan({clip});
    plan.introDurationSeconds = 1;
    // Sets all three motion fields on the shared plan each time, so no call inherits a value from
    // the one before. The clip is piece 1 because the 1 s intro is piece 0.
    auto layerFor = [&](std::optional<ClipMotionStyle> style, std::optional<double> start, std::optional<double> end) {
        plan.clips[0].motionStyle = style;
        plan.clips[0].motionStartProgress = start;
        plan.clips[0].motionEndProgress = end;
        return AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), fullFramePreset(), package.path(),
                                                    fullFrame())
            .video.pieces[1]
            .footage->layer;
    };
    // An explicit "none" and an absent style must both give a placement without a ramp. Its
    // transform is the base that the moving cases are measured against.
    const LayerPlacement still = layerFor(ClipMotionStyle::none, {}, {});
    EXPECT_FALSE(still.ramped);
    EXPECT_FALSE(layerFor({}, {}, {}).ramped);
    const QTransform base = still.startTransform;

    LayerPlacement push = layerFor(ClipMotionStyle::gentlePushIn, {}, {});
    ASSERT_TRUE(push.ramped);
    // The ramp runs in video time, not in clip time: it begins at 1.0, after the intro, and lasts
    // the 2 s of the clip.
    EXPECT_DOUBLE_EQ(push.rampStart, 1.0);
    EXPECT_DOUBLE_EQ(push.rampDuration, 2.0);
    expectSameTransform(push.startTransform, base, "push in starts at the base");
    EXPECT_NEAR(scaleOf(push.endTransform) / scaleOf(base), 1.16, 1e-9);
    // About the picture's centre: the centre stays put.
    EXPECT_NEAR(push.endTransform.map(base.inverted().map(QPointF(48, 80))).x(), 48, 1e-6);
    // Time 2.0 is halfway through the ramp from 1.0 to 3.0, so half of the 0.16 growth has
    // happened.
    EXPECT_NEAR(scaleOf(push.transformAt(2.0)) / scaleOf(base), 1.08, 1e-9);

    LayerPlacement pull = layerFor(ClipMotionStyle::gentlePullOut, 0.25, 0.75);
    // Progress chooses which part of the full movement is used. Pulling out goes from 1.16 down to
    // 1, so progress 0.25 gives 1.16 - 0.04 = 1.12 and 0.75 gives 1.04.
    EXPECT_NEAR(scaleOf(pull.startTransform) / scaleOf(base), 1.12, 1e-9);
    EXPECT_NEAR(scaleOf(pull.endTransform) / scaleOf(base), 1.04, 1e-9);

    LayerPlacement pan = layerFor(ClipMotionStyle::panLeft, {}, {});
    // The pan enlarges the picture by a tenth, which gives it room to move without baring an edge.
    // It travels 7% of the frame width, 6.72 pixels here, and moving left means that dx falls.
    EXPECT_NEAR(scaleOf(pan.startTransform) / scaleOf(base), 1.1, 1e-9);
    EXPECT_NEAR(pan.startTransform.dx() - pan.endTransform.dx(), 0.07 * 96, 1e-6);
    // A progress above 1 counts as 1, so the end value of 7.0 still stops at the full 1.16.
    LayerPlacement odd = layerFor(ClipMotionStyle::gentlePushIn, std::numeric_limits<double>::quiet_NaN(), 7.0);
    expectSameTransform(odd.startTransform, base, "progress that is not a number counts as 0");
    EXPECT_NEAR(scaleOf(odd.endTransform) / scaleOf(base), 1.16, 1e-9);
}

TEST(AspectVideoRenderer, DippingPresetsFadeEveryClip) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 2.0);
    // The second clip is only 0.06 s long, too short for two fades of the usual minimum length,
    // and is marked as ingredients for the scrolling case further down.
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 1), makeClip(Uuid::random(), take, 0, 0.06)});
    plan.clips[1].purpose = ShotPurpose::ingredients;
    // Collects the opacity ramps of each piece. The plan has no slides, so index 0 and 1 are the
    // two clips and footage is present on both.
    auto rampsOf = [&](const VisualPreset& preset, const RenderOptions& options = {}) {
        RenderComposition c =
            AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), preset, package.path(), options);
        EXPECT_FALSE(c.video.transitions);
        std::vector<std::vector<OpacityRamp>> out;
        for (const auto& p : c.video.pieces) out.push_back(p.footage->layer.opacityRamps);
        return out;
    };
    auto ramps = rampsOf(makePreset(PresetTransition::dipToColour, 0.02));
    ASSERT_EQ(ramps[0].size(), 2u);
    // The 0.02 s asked for is raised to the minimum of 0.05 s. The fade in starts with the clip
    // and the fade out ends with it, at 1 - 0.05 = 0.95.
    EXPECT_DOUBLE_EQ(ramps[0][0].duration, 0.05);
    EXPECT_DOUBLE_EQ(ramps[0][0].start, 0.0);
    EXPECT_DOUBLE_EQ(ramps[0][1].start, 0.95);
    EXPECT_EQ(ramps[0][0].from, 0.0);
    EXPECT_EQ(ramps[0][1].to, 0.0);
    ASSERT_EQ(ramps[1].size(), 2u);
    // Each fade takes at most half of the clip, 0.06 / 2 = 0.03 s, even though that is below the
    // minimum. Otherwise the fade in and the fade out would overlap.
    EXPECT_NEAR(ramps[1][0].duration, 0.03, 1e-9);
    EXPECT_TRUE(rampsOf(makePreset(PresetTransition::dissolve, 0.5))[0].empty());
    // An ingredients clip whose creator scene scrolls its list does not dip.
    RenderOptions scrolling = fullFrame();
    scrolling.scenes.scrollsIngredients = [](const CreativePresetDocument&, const RenderClip& clip) {
        return clip.purpose == ShotPurpose::ingredients;
    };
    // The scrolling hook is given a creative preset document, so this part uses a creator preset.
    // The first clip must keep its two ramps, which shows that the exception is decided clip by
    // clip.
    VisualPreset creator = fullFramePreset(PresetTransition::dipToColour, 0.3);
    auto creatorRamps = rampsOf(creator, scrolling);
    EXPECT_EQ(creatorRamps[0].size(), 2u);
    EXPECT_TRUE(creatorRamps[1].empty());
}

TEST(AspectVideoRenderer, TransitionDurationsAndStills) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 12.0);
    // Clips with the same id belong to one shot, and the renderer looks at that when it decides
    // whether two neighbours get a transition.
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // Checks that the plan takes the transition path and returns the footage of each piece. It
    // reads the footage of every piece, so plans given to it must have no slides.
    auto footageOf = [&](const RenderPlan& plan) {
        RenderComposition comp =
            AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path());
        EXPECT_TRUE(comp.video.transitions);
        std::vector<FootagePlacement> out;
        for (const auto& p : comp.video.pieces) out.push_back(*p.footage);
        return out;
    };
    // 0.6 s after 4 s with 1.0 s asked: half the short clip.
    RenderPlan plan = makePlan({makeClip(a, take, 0, 4), makeClip(b, take, 0, 0.6)});
    plan.clips[1].transitionStyle = VideoTransitionStyle::softDissolve;
    plan.clips[1].transitionDuration = 1.0;
    auto f = footageOf(plan);
    // The first clip has nothing before it to blend from. The still for the second clip's
    // transition is taken from the first one's last frame, at 4 - 1/30 s of the source.
    EXPECT_DOUBLE_EQ(f[0].transitionDuration, 0.0);
    EXPECT_NEAR(f[1].transitionDuration, 0.3, 1e-9);
    EXPECT_TRUE(f[0].capturesStill);
    EXPECT_DOUBLE_EQ(f[0].stillTime, 4.0 - 1.0 / 30);
    EXPECT_TRUE(f[1].blendsFromStill);

    // 5 s asked on two 10 s clips: 1.2 s. Nothing asked anywhere: 0.45 s.
    plan = makePlan({makeClip(a, take, 0, 10), makeClip(b, take, 0, 10)});
    plan.clips[1].transitionStyle = VideoTransitionStyle::pushLeft;
    plan.clips[1].transitionDuration = 5.0;
    EXPECT_NEAR(footageOf(plan)[1].transitionDuration, 1.2, 1e-9);
    // The length is looked up in steps: the clip's own value, then the plan's value, then 0.45 s.
    // The 0.8 s set on the plan next is therefore used only because the clip's own value is gone.
    plan.clips[1].transitionDuration.reset();
    EXPECT_NEAR(footageOf(plan)[1].transitionDuration, 0.45, 1e-9);
    plan.transitionDuration = 0.8;
    EXPECT_NEAR(footageOf(plan)[1].transitionDuration, 0.8, 1e-9);

    // Clips of one shot join without a transition or a capture; a cut has no blend.
    plan =
        makePlan({makeClip(a, take, 0, 2), makeClip(a, take, 3, 5), makeClip(b, take, 0, 2), makeClip(c, take, 0, 2)});
    plan.transitionStyle = VideoTransitionStyle::focusFade;
    plan.clips[3].transitionStyle = VideoTransitionStyle::cut;
    // The pieces are a, a, b, c. The second keeps its style but has zero length because it
    // continues the same shot, so the first captures no still. The second does capture one, for
    // the blend into b, at a source time near 5 s and not at its timeline end of 4 s.
    f = footageOf(plan);
    EXPECT_EQ(f[1].style, VideoTransitionStyle::focusFade);
    EXPECT_DOUBLE_EQ(f[1].transitionDuration, 0.0);
    EXPECT_FALSE(f[0].capturesStill);
    EXPECT_TRUE(f[1].capturesStill);
    EXPECT_DOUBLE_EQ(f[1].stillTime, 5.0 - 1.0 / 30);
    EXPECT_NEAR(f[2].transitionDuration, 0.45, 1e-9);
    EXPECT_EQ(f[3].style, VideoTransitionStyle::cut);
    EXPECT_DOUBLE_EQ(f[3].transitionDuration, 0.0);
    // A clip shorter than a frame is captured at its start.
    plan = makePlan({makeClip(a, take, 2, 2.02), makeClip(b, take, 0, 2)});
    plan.transitionStyle = VideoTransitionStyle::cut;
    // One frame before the end would be 2.02 - 0.033, about 1.987, which lies before the trim in
    // and would show footage that was cut away.
    EXPECT_DOUBLE_EQ(footageOf(plan)[0].stillTime, 2.0);

    // Styles all absent or theme default: the standard path, plain cuts.
    plan = makePlan({makeClip(a, take, 0, 2), makeClip(b, take, 0, 2)});
    // Theme default counts as no choice, on the clip as well as on the plan. Even a preset that
    // asks for a dissolve then leaves the composition off the transition path.
    plan.clips[1].transitionStyle = VideoTransitionStyle::themeDefault;
    plan.transitionStyle = VideoTransitionStyle::themeDefault;
    EXPECT_FALSE(AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(PresetTransition::dissolve),
                                                      package.path())
                     .video.transitions);
}

// --- Sound -------------------------------------------------------------------

TEST(AspectVideoRenderer, AudioKeptRanges) {
    // Each case gives trims, cuts and the file's length in seconds. In the merging case the first
    // three cuts join to 2 to 5 and the last is limited to the trim out at 9, so of 1 to 9 only 1
    // to 2 and 5 to 8 remain.
    struct Case {
        const char* name;
        double in, out;
        std::vector<std::pair<double, double>> cuts;
        double fileSeconds;
        std::vector<std::pair<double, double>> expected;
    } cases[] = {
        {"whole file", 0, 10, {}, 10, {{0, 10}}},
        {"trims beyond the file are limited to it", -2, 50, {}, 10, {{0, 10}}},
        {"overlapping, nested and outside cuts merge",
         1,
         9,
         {{2, 4}, {3, 5}, {3.5, 3.6}, {8, 12}},
         10,
         {{1, 2}, {5, 8}}},
        {"a cut narrower than 1 ms is ignored", 0, 4, {{1, 1.0005}}, 10, {{0, 4}}},
        {"trims keeping 1 ms or less give nothing", 3, 3.001, {}, 10, {}},
        {"trim out before trim in gives nothing", 5, 2, {}, 10, {}},
        {"a file of no length gives nothing", 0, 5, {}, 0, {}},
    };
    for (const auto& c : cases) {
        RenderAudioTrack track = makeAudioTrack("m.m4a", 0, 0, 0);
        // A time scale of 100000 has steps of 10 µs, fine enough to hold 3.001 and 1.0005 exactly.
        // The cases around the 1 ms limit depend on that.
        track.trimIn = MediaTime::fromSeconds(c.in, 100000);
        track.trimOut = MediaTime::fromSeconds(c.out, 100000);
        for (auto [s, e] : c.cuts)
            track.cuts.push_back(
                {Uuid::random(), MediaTime::fromSeconds(s, 100000), MediaTime::fromSeconds(e, 100000)});
        auto ranges = AspectVideoRenderer::audioKeptRanges(track, c.fileSeconds);
        // Stops the test on a mismatch, because the loop below reads the expected list with the
        // indices of the result.
        ASSERT_EQ(ranges.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_NEAR(ranges[i].first, c.expected[i].first, 1e-9) << c.name;
            EXPECT_NEAR(ranges[i].second, c.expected[i].second, 1e-9) << c.name;
        }
    }
}

TEST(AspectVideoRenderer, PlacesAddedTracksWithLoopsAndEnvelopes) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 5.0, true);
    TestAudio tenSeconds;
    tenSeconds.seconds = 10;
    std::string music = package.sound("music.m4a", tenSeconds);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 5)});
    plan.introDurationSeconds = 10;
    plan.outroDurationSeconds = 10;  // a 25 s video
    // Replaces the whole track list, so each call sees exactly one added track. In the result,
    // entry 0 is the camera sound and entry 1, if there is one, is the added track.
    auto soundOf = [&](const RenderAudioTrack& track) {
        plan.audioTracks = {track};
        return AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path()).sound;
    };
    RenderAudioTrack track = makeAudioTrack(music, 0, 0, 10);

    auto sound = soundOf(track);
    ASSERT_EQ(sound.size(), 2u);  // the camera sound, then the music
    ASSERT_EQ(sound[0].segments.size(), 1u);
    // The camera sound starts with its clip, after the 10 s intro, while the music starts at 0 and
    // runs under the slide.
    EXPECT_DOUBLE_EQ(sound[0].segments[0].timelineStart, 10.0);
    EXPECT_TRUE(sound[0].silentOnError);
    EXPECT_FALSE(sound[0].envelope);
    ASSERT_EQ(sound[1].segments.size(), 1u);  // plays once
    EXPECT_DOUBLE_EQ(sound[1].segments[0].duration, 10.0);

    track.loopToFit = true;
    sound = soundOf(track);
    // The repeats lie at 0 to 10, 10 to 20 and 20 to 25. The last is shortened to 5 s so that it
    // ends with the video.
    ASSERT_EQ(sound[1].segments.size(), 3u);  // 2.5 times
    EXPECT_DOUBLE_EQ(sound[1].segments[1].timelineStart, 10.0);
    EXPECT_DOUBLE_EQ(sound[1].segments[2].duration, 5.0);
    EXPECT_TRUE(sound[1].cacheSegments);

    // The last field is the time at which the placed sound ends, and the check subtracts the fade
    // out from it: 25 - 3 gives a fade starting at 22. A volume above 1 is limited to 1. In the
    // second case music from 19 to 25 has 6 s, so an 8 s fade in is cut to 3.
    struct EnvelopeCase {
        double volume, fadeIn, fadeOut, start;
        bool loop;
        double gain, in, out, outStart;
    } envelopes[] = {
        {1.7, 0, 0, 0, false, 1.0, 0, 0, 10},
        {0.5, 8, 0, 19, false, 0.5, 3, 0, 25},     // 6 s placed: fades at most half of it
        {1.0, 0.5, -1, 0, true, 1.0, 0.5, 0, 25},  // a negative fade is none
        {1.0, 2, 3, 0, true, 1.0, 2, 3, 25},
    };
    for (const auto& e : envelopes) {
        RenderAudioTrack t = makeAudioTrack(music, e.start, 0, 10);
        t.volume = e.volume;
        t.fadeInSeconds = e.fadeIn;
        t.fadeOutSeconds = e.fadeOut;
        t.loopToFit = e.loop;
        auto s = soundOf(t);
        ASSERT_EQ(s.size(), 2u);
        // The envelope is optional and the checks below dereference it, so the test must stop here
        // if it is absent.
        ASSERT_TRUE(s[1].envelope);
        EXPECT_NEAR(s[1].envelope->gain, e.gain, 1e-6);
        EXPECT_NEAR(s[1].envelope->start, e.start, 1e-9);
        EXPECT_NEAR(s[1].envelope->fadeIn, e.in, 1e-9);
        EXPECT_NEAR(s[1].envelope->fadeOut, e.out, 1e-9);
        if (e.out > 0) {
            EXPECT_NEAR(s[1].envelope->fadeOutStart, e.outStart - e.out, 1e-9);
        }
    }

    // Silent, muted, late and empty tracks add nothing; a muted track's file is never looked at.
    RenderAudioTrack muted = makeAudioTrack("media/audio/gone.m4a", 0, 0, 10);
    // The file does not exist, so opening it would throw. The same path serves for the silent
    // track and the one whose volume is not a number.
    muted.isMuted = true;
    RenderAudioTrack silent = makeAudioTrack("media/audio/gone.m4a", 0, 0, 10);
    silent.volume = 0;
    RenderAudioTrack nanVolume = makeAudioTrack("media/audio/gone.m4a", 0, 0, 10);
    nanVolume.volume = std::numeric_limits<double>::quiet_NaN();
    // Starts exactly when the 25 s video ends, so nothing of it would be heard. The next track
    // keeps only 0.5 ms, below the 1 ms a range needs, so the one sound left is the camera's.
    RenderAudioTrack late = makeAudioTrack(music, 25, 0, 10);
    RenderAudioTrack nothingKept = makeAudioTrack(music, 0, 4, 4.0005);
    for (const auto& t : {muted, silent, nanVolume, late, nothingKept}) EXPECT_EQ(soundOf(t).size(), 1u);

    // A track starting before the video plays only its part after time 0.
    RenderAudioTrack early = makeAudioTrack(music, -4, 0, 10);
    // The placement keeps its negative start instead of being trimmed here, so the sound heard at
    // time 0 is the one 4 s into the music.
    EXPECT_DOUBLE_EQ(soundOf(early)[1].segments[0].timelineStart, -4.0);
}

TEST(AspectVideoRenderer, RefusesUnusableAddedAudio) {
    Package package;
    std::string take = package.solidMovie("a.mov", red);
    std::string videoOnly = package.solidMovie("silent.mov", blue);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::green);
    fs::create_directories(package / "media/audio");
    // The format is given explicitly because Qt would otherwise choose it from the extension. The
    // result is a readable picture under an audio file's name, so the refusal has to come from the
    // content and not from the name.
    ASSERT_TRUE(picture.save(QString::fromStdString((package / "media/audio/cover.m4a").string()), "PNG"));
    std::string good = package.sound("good.m4a", TestAudio{});
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 1)});
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {"media/audio/missing.m4a", "A selected recording is missing: media/audio/missing.m4a"},
        {videoOnly, "Video export failed: Added audio has no playable audio track: " + videoOnly},
        {"media/audio/cover.m4a",
         "Video export failed: Added audio has no playable audio track: media/audio/cover.m4a"},
        {"../outside.m4a", "(path refused)"},
    };
    for (const auto& c : cases) {
        // The bad track comes first: nothing after it is looked at.
        plan.audioTracks = {makeAudioTrack(c.path, 0, 0, 1), makeAudioTrack(good, 0, 0, 1)};
        std::string error = errorText([&] {
            try {
                AspectVideoRenderer::makeComposition(plan, makeTarget(96, 160), makePreset(), package.path());
            } catch (const PublishingPackError& e) {
                // The path rule's full wording is checked elsewhere, so here any message
                // containing "is refused" becomes one short text. Other errors are thrown on
                // unchanged and compared word for word.
                if (e.payload().find("is refused") != std::string::npos) throw std::runtime_error("(path refused)");
                throw;
            }
        });
        EXPECT_EQ(error, c.error);
    }
}

// --- Rendered files -------------------------------------------------------------

TEST(AspectVideoRenderer, RendersEveryAspectAtItsSize) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 1.0, true);
    // Half a second of footage with slides of 0.2 and 0.3 s makes exactly 1 s. That is why 30
    // frames and 30 progress calls are expected below.
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0.25, 0.75)});
    plan.introDurationSeconds = 0.2;
    plan.outroDurationSeconds = 0.3;
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        PixelSize size = pixelSize(aspect);
        RenderTarget target = makeTarget(size.width, size.height, aspect, 8'000'000);
        std::vector<double> progress;
        RenderOptions options;
        options.progress = [&](double p) { progress.push_back(p); };
        fs::path out =
            package.render(plan, target, makePreset(), options, "video-" + std::string(fileSuffix(aspect)) + ".mp4");
        SCOPED_TRACE(out.filename().string());
        ProbedVideo p = probe(out);
        EXPECT_EQ(p.videoCodec, "h264");
        EXPECT_EQ(p.width, size.width);
        EXPECT_EQ(p.height, size.height);
        EXPECT_NEAR(p.frameRate, 30.0, 0.001);
        EXPECT_EQ(p.frameCount, 30);
        EXPECT_NEAR(p.videoDuration, 1.0, 1.0 / 30);
        EXPECT_EQ(p.pixelFormat, "yuv420p");
        EXPECT_EQ(p.colourSpace, "bt709");
        EXPECT_TRUE(p.indexBeforeData);
        ASSERT_TRUE(p.audioCodec);
        EXPECT_EQ(*p.audioCodec, "aac");
        EXPECT_EQ(p.audioSampleRate, 48000);
        EXPECT_EQ(p.audioChannels, 2);
        EXPECT_NEAR(p.audioDuration, 1.0, 0.05);
        // Progress is reported once for each frame, never goes back and ends at exactly 1. The
        // check on the size comes first because back() needs a list that is not empty.
        ASSERT_EQ(progress.size(), 30u);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        // Black intro, the clip above the footer band, black outro.
        const int cx = size.width / 2;
        // The intro ends at 0.2 and the clip at 0.7, so 0.1, 0.5 and 0.9 each fall well inside one
        // part. Row 20 is near the top, clear of the footer band in every format.
        EXPECT_TRUE(near(colourAt(out, 0.1, cx, 20), black)) << describe(colourAt(out, 0.1, cx, 20));
        EXPECT_TRUE(near(colourAt(out, 0.5, cx, 20), red)) << describe(colourAt(out, 0.5, cx, 20));
        EXPECT_TRUE(near(colourAt(out, 0.9, cx, 20), black));
    }
    // One file for each aspect, told apart by the suffix in its name. A new aspect in the
    // enumeration would need this number raised.
    EXPECT_EQ(package.outputs().size(), 4u);
}

TEST(AspectVideoRenderer, PlacesRotatedAndReframedFootage) {
    Package package;
    // A phone held upright: the stored picture is landscape, red on the left.
    TestMovie phone;
    phone.paint = halves(red, blue);
    phone.displayMatrix = portraitDisplayMatrix(90);
    std::string upright = package.movie("phone.mov", phone);
    TestMovie wide;
    wide.paint = halves(red, blue);
    wide.frames = 60;
    std::string landscape = package.movie("wide.mov", wide);

    RenderClip left = makeClip(Uuid::random(), landscape, 0, 1);
    // Scaled to a height of 160, the landscape picture is about 284 wide in a 96 pixel frame, so
    // only about 54 of its 160 source columns show. At offset -1 those are columns 106 to 160, all
    // in the blue half. At offset 1 they are 0 to 54, all red.
    left.aspectReframes = std::vector<AspectReframe>{{VideoAspect::vertical9x16, 1, -1, 0, 0.0}};
    RenderClip right = makeClip(Uuid::random(), landscape, 1, 2);
    right.aspectReframes = std::vector<AspectReframe>{{VideoAspect::vertical9x16, 1, 1, 0, 0.0}};
    RenderPlan plan = makePlan({makeClip(Uuid::random(), upright, 0, 1), left, right});
    fs::path out = package.render(plan, makeTarget(96, 160), fullFramePreset(), fullFrame());

    // Upright: red on top, blue below.
    EXPECT_TRUE(near(colourAt(out, 0.5, 48, 30), red)) << describe(colourAt(out, 0.5, 48, 30));
    // Upright, the colours meet at about half the height, y = 80, so rows 30 and 130 lie well
    // inside one colour each.
    EXPECT_TRUE(near(colourAt(out, 0.5, 48, 130), blue)) << describe(colourAt(out, 0.5, 48, 130));
    // Offset −1 slides the picture by its whole overflow to the left: its right edge shows.
    EXPECT_TRUE(near(colourAt(out, 1.5, 48, 80), blue)) << describe(colourAt(out, 1.5, 48, 80));
    EXPECT_TRUE(near(colourAt(out, 1.5, 5, 80), blue));
    EXPECT_TRUE(near(colourAt(out, 2.5, 48, 80), red)) << describe(colourAt(out, 2.5, 48, 80));
    EXPECT_TRUE(near(colourAt(out, 2.5, 90, 80), red));
}

TEST(AspectVideoRenderer, CropsFootageAboveTheFooterBandOnBothPaths) {
    Package package;
    // Upright footage in a landscape frame overflows the picture area above
    // and below; nothing of it may show in the footer band.
    TestMovie phone;
    phone.paint = solid(red);
    // Shown upright, the picture is 90 x 160. Filling a width of 640 makes it about 1138 high, far
    // more than the frame, so without cropping it would cover the footer band.
    phone.displayMatrix = portraitDisplayMatrix(90);
    std::string upright = package.movie("phone.mov", phone);
    const VisualPreset preset = makePreset();
    // The footer band is at least 170 pixels high.
    const RenderTarget target = makeTarget(640, 360, VideoAspect::landscape16x9);
    const int picture = static_cast<int>(PresetRenderLayout::pictureHeight(preset, 360));
    // These bounds keep the sample rows useful: there must be picture to sample in the middle, and
    // the row 4 pixels below it must still lie inside the 360 high frame.
    ASSERT_GT(picture, 100);
    ASSERT_LT(picture, 340);
    for (bool transitions : {false, true}) {
        SCOPED_TRACE(transitions ? "transition path" : "plain path");
        RenderPlan plan = makePlan({makeClip(Uuid::random(), upright, 0, 1)});
        // A cut on the plan is enough to choose the transition path, yet it blends nothing. Both
        // paths should therefore show the same picture and can share the checks below.
        if (transitions) plan.transitionStyle = VideoTransitionStyle::cut;
        RenderComposition composition = AspectVideoRenderer::makeComposition(plan, target, preset, package.path());
        EXPECT_EQ(composition.video.transitions, transitions);
        EXPECT_EQ(composition.video.pieces[0].footage->viewport, QRect(0, 0, 640, picture));
        fs::path out = package.render(plan, target, preset, {}, transitions ? "cut.mp4" : "plain.mp4");
        EXPECT_TRUE(near(colourAt(out, 0.5, 320, picture / 2), red)) << describe(colourAt(out, 0.5, 320, picture / 2));
        for (int y : {picture + 4, (picture + 360) / 2, 355})
            EXPECT_TRUE(near(colourAt(out, 0.5, 320, y), black)) << y << ": " << describe(colourAt(out, 0.5, 320, y));
    }
}

TEST(AspectVideoRenderer, DrawsEachTransitionStyle) {
    Package package;
    std::string outgoing = package.solidMovie("red.mov", red, 2.0);
    std::string incoming = package.solidMovie("blue.mov", blue, 2.0);
    // An invalid colour means that the point is not checked, as with pushes and the reveal, where
    // the edge between the clips passes the centre at half time. Pushing left shows red on the
    // left and blue on the right, because the new clip comes in from the right.
    struct Case {
        VideoTransitionStyle style;
        QColor left, centre, right;  // half way through the transition
    } cases[] = {
        {VideoTransitionStyle::cut, blue, blue, blue},
        {VideoTransitionStyle::dipToBlack, black, black, black},
        {VideoTransitionStyle::softDissolve, mixed(red, blue, 0.5), mixed(red, blue, 0.5), mixed(red, blue, 0.5)},
        {VideoTransitionStyle::pushLeft, red, QColor(), blue},
        {VideoTransitionStyle::pushRight, blue, QColor(), red},
        {VideoTransitionStyle::frameReveal, blue, QColor(), red},
        {VideoTransitionStyle::zoomDissolve, mixed(red, blue, 0.5), mixed(red, blue, 0.5), mixed(red, blue, 0.5)},
        {VideoTransitionStyle::focusFade, mixed(red, blue, 0.5), mixed(red, blue, 0.5), mixed(red, blue, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumString(c.style)));
        RenderPlan plan =
            makePlan({makeClip(Uuid::random(), outgoing, 0, 2), makeClip(Uuid::random(), incoming, 0, 2)});
        plan.clips[1].transitionStyle = c.style;
        // With 2 s clips, 0.6 s is below both the limit of half a clip and the 1.2 s maximum, so
        // it is used as asked.
        plan.clips[1].transitionDuration = 0.6;
        fs::path out = package.render(plan, makeTarget(96, 160), fullFramePreset(), fullFrame(),
                                      std::string(enumString(c.style)) + ".mp4");
        EXPECT_TRUE(near(colourAt(out, 1.5, 48, 80), red));
        // The first frame of the incoming clip shows the outgoing still (but for a cut).
        QColor first = colourAt(out, 2.0, 48, 80);
        // The blend has not advanced at the clip's first frame, so a jump to blue here would mean
        // that the still is missing or late. This holds for the dip to black too, which starts
        // from the old picture.
        EXPECT_TRUE(near(first, c.style == VideoTransitionStyle::cut ? blue : red)) << describe(first);
        const double middle = 2.3;  // 0.3 s into a 0.6 s transition
        for (auto [x, expected] : {std::pair{10, c.left}, std::pair{48, c.centre}, std::pair{86, c.right}}) {
            if (!expected.isValid()) continue;
            QColor got = colourAt(out, middle, x, 80);
            EXPECT_TRUE(near(got, expected, 20)) << "x " << x << ": " << describe(got);
        }
        // The transition ends at 2.6, and 20 frames after the clip's start is about 2.67, so no
        // trace of the outgoing still may remain.
        QColor after = colourAt(out, 2.0 + 20.0 / 30, 48, 80);
        EXPECT_TRUE(near(after, blue)) << describe(after);
    }
}

TEST(AspectVideoRenderer, DipsThroughBlackBetweenClips) {
    Package package;
    std::string a = package.solidMovie("red.mov", red, 1.0);
    std::string b = package.solidMovie("blue.mov", blue, 1.0);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), a, 0, 1), makeClip(Uuid::random(), b, 0, 1)});
    fs::path out =
        package.render(plan, makeTarget(96, 160), fullFramePreset(PresetTransition::dipToColour, 0.4), fullFrame());
    EXPECT_TRUE(near(colourAt(out, 0.0, 48, 80), black));
    // The fade in lasts 0.4 s, so at 0.2 s the red stands at half strength, about (110, 15, 15).
    // The second clip begins at 1.0 with its own fade from black and is fully visible from 1.4,
    // before the last sample.
    EXPECT_TRUE(near(colourAt(out, 0.2, 48, 80), mixed(black, red, 0.5), 20)) << describe(colourAt(out, 0.2, 48, 80));
    EXPECT_TRUE(near(colourAt(out, 0.5, 48, 80), red));
    EXPECT_TRUE(near(colourAt(out, 1.0, 48, 80), black));
    EXPECT_TRUE(near(colourAt(out, 1.5, 48, 80), blue));
}

TEST(AspectVideoRenderer, MixesCameraSoundAndAddedTracks) {
    Package package;
    TestMovie withTone;
    withTone.paint = solid(red);
    withTone.audio = true;
    withTone.toneAmplitude = 0.5;
    std::string sounding = package.movie("tone.mov", withTone);
    std::string silent = package.solidMovie("silent.mov", blue, 2.0);
    // Music: silent for a second, then a tone for a second.
    TestAudio late;
    late.seconds = 2.0;
    late.amplitude = 0.5;
    late.envelope = [](double t) { return t < 1.0 ? 0.0 : 1.0; };
    std::string music = package.sound("late.m4a", late);
    TestAudio steady;
    steady.seconds = 1.0;
    steady.amplitude = 0.5;
    std::string tone = package.sound("tone.m4a", steady);
    // A sine tone of amplitude 0.5 has a root mean square level of 0.5 / √2, about 0.354. The
    // measured levels are compared with this.
    const double full = 0.5 / std::sqrt(2.0);

    // Camera sound follows its clip and stops hard at the cut.
    RenderPlan plan = makePlan({makeClip(Uuid::random(), sounding, 0, 1), makeClip(Uuid::random(), silent, 0, 2)});
    fs::path out = package.render(plan, makeTarget(96, 160), fullFramePreset(), fullFrame(), "camera.mp4");
    // The measured parts stay 0.1 s or more away from the cut, so that audio coding, which spreads
    // sound slightly over time, does not disturb the result.
    EXPECT_NEAR(audioLevel(out, 0.2, 0.8), full, 0.03);
    EXPECT_LT(audioLevel(out, 1.1, 2.9), 0.01);

    // Renders 3 s of silent footage with one added track, so everything measured comes from that
    // track. The result holds six levels, one per half second: entry i covers 0.5·i + 0.1 to 0.5·i
    // + 0.4.
    auto levels = [&](const RenderAudioTrack& track, const std::string& name) {
        RenderPlan p = makePlan({makeClip(Uuid::random(), silent, 0, 2), makeClip(Uuid::random(), silent, 0, 1)});
        p.audioTracks = {track};
        fs::path file = package.render(p, makeTarget(96, 160), fullFramePreset(), fullFrame(), name);
        std::vector<double> out;
        for (double t = 0; t < 2.99; t += 0.5) out.push_back(audioLevel(file, t + 0.1, t + 0.4));
        return out;
    };
    // Played once from 0: silence, then the tone, then nothing.
    auto once = levels(makeAudioTrack(music, 0, 0, 2), "once.mp4");
    EXPECT_LT(once[0], 0.01);
    // Entry 2 covers 1.1 to 1.4 s, inside the tone. Entry 5 starts at 2.6 s, after the 2 s of
    // music have ended.
    EXPECT_NEAR(once[2], full, 0.03);
    EXPECT_LT(once[5], 0.01);
    // Cutting the silent first second brings the tone to the start.
    RenderAudioTrack cut = makeAudioTrack(music, 0, 0, 2);
    // Only the second half of the file is kept and it moves up to time 0, so the sound is over
    // after 1 s and entry 3, from 1.6 s, must be silent.
    cut.cuts.push_back({Uuid::random(), seconds(0), seconds(1)});
    auto cutLevels = levels(cut, "cut.mp4");
    EXPECT_NEAR(cutLevels[0], full, 0.03);
    EXPECT_LT(cutLevels[3], 0.01);
    // Looping the 1 s tone fills the video; half volume halves the level.
    RenderAudioTrack looped = makeAudioTrack(tone, 0, 0, 1);
    looped.loopToFit = true;
    looped.volume = 0.5;
    for (double level : levels(looped, "loop.mp4")) EXPECT_NEAR(level, full / 2, 0.02);
    // Fades: 1 s in from silence, 1 s out to silence at the end.
    looped.volume = 1.0;
    looped.fadeInSeconds = 1.0;
    looped.fadeOutSeconds = 1.0;
    looped.startTime = seconds(0.0);
    auto faded = levels(looped, "fade.mp4");
    // The envelope rises from 0.1 to 0.4 over this window. The root mean square of that is about
    // 0.265, slightly above the plain average of 0.25, which the tolerance allows for.
    EXPECT_NEAR(faded[0], full * 0.25, 0.04);  // 0.1–0.4 s: a quarter on average
    EXPECT_NEAR(faded[3], full, 0.03);
    EXPECT_NEAR(faded[5], full * 0.25, 0.04);
}

TEST(AspectVideoRenderer, CancellingLeavesNothingBehind) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 3.0, true);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 3)});
    fs::create_directories(package / "out");
    // The temporary stream is destroyed at the end of the statement, which closes the file, so its
    // text is on disk before the render starts.
    std::ofstream(package / "out" / "video.mp4") << "earlier render";
    std::stop_source stop;
    RenderOptions options = fullFrame();
    options.stop = stop.get_token();
    double reached = 0;
    // Asks for the stop from inside the render, once 27 of the 90 frames are done. This makes the
    // moment the same on each run, with no second thread or timer.
    options.progress = [&](double p) {
        reached = p;
        if (p >= 0.3) stop.request_stop();
    };
    EXPECT_THROW(package.render(plan, makeTarget(96, 160), fullFramePreset(), options), CancellationError);
    // The stop must take effect before frame 45, so the renderer has to look at the token while it
    // works and not only at the start.
    EXPECT_LT(reached, 0.5);
    // Only the earlier file may be in the folder, still with its old text. A render that wrote
    // straight into the target would fail the text check, and one that left a partial file beside
    // it would fail this one.
    EXPECT_EQ(package.outputs(), std::vector<std::string>{"video.mp4"});
    std::ifstream in(package / "out" / "video.mp4");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier render");

    // Cancelled before it starts: nothing is read or written.
    std::stop_source early;
    // The clip's recording does not exist, so a renderer that looked at files first would report
    // it missing instead of throwing CancellationError.
    early.request_stop();
    RenderOptions before;
    before.stop = early.get_token();
    EXPECT_THROW(package.render(makePlan({makeClip(Uuid::random(), "media/none.mov", 0, 1)}), makeTarget(96, 160),
                                makePreset(), before),
                 CancellationError);

    // A finished render replaces the earlier file.
    fs::path out = package.render(plan, makeTarget(96, 160), fullFramePreset(), fullFrame());
    // These options carry no stop token, so the same plan now runs to its end: 3 s at 30 frames a
    // second.
    EXPECT_EQ(probe(out).frameCount, 90);
    EXPECT_EQ(package.outputs(), std::vector<std::string>{"video.mp4"});
}

TEST(AspectVideoRenderer, BadFootageFailsClearlyWithoutOutput) {
    Package package;
    std::string good = package.solidMovie("good.mov", red);
    TestMovie movie;
    movie.frames = 20;
    std::string whole = package.movie("whole.mov", movie);
    fs::copy_file(package / whole, package / "media/originals/cut.mov");
    // Half of the file is cut off, so it exists and has the right name but cannot be read as a
    // whole. This separates a damaged recording from a missing one.
    fs::resize_file(package / "media/originals/cut.mov", fs::file_size(package / whole) / 2);
    std::string soundOnly = package.sound("voice.m4a", TestAudio{});

    struct Case {
        std::string path;
        double in, out;
        std::string error;
    } cases[] = {
        {"media/originals/gone.mov", 0, 1, "A selected recording is missing: media/originals/gone.mov"},
        {"media/originals/cut.mov", 0, 0.5, "The media file media/originals/cut.mov could not be read"},
        {soundOnly, 0, 0.5, "A selected recording has no video track: " + soundOnly},
        {good, 0, 1000, "The media file " + good + " could not be read: the chosen part 0.00–1000.00 s lies outside"},
    };
    for (const auto& c : cases) {
        // The bad clip comes second, after a usable one, so a failure found only while rendering
        // would come when part of the video had already been made.
        RenderPlan plan =
            makePlan({makeClip(Uuid::random(), good, 0, 1), makeClip(Uuid::random(), c.path, c.in, c.out)});
        std::string error = errorText([&] { package.render(plan, makeTarget(96, 160), makePreset(), {}); });
        // Only the beginning of the message is compared, because what follows can hold details
        // from the media library. The full text is printed if the check fails.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_TRUE(package.outputs().empty()) << c.path;
    }
    // A path that leaves the package is refused by the package's safe-path rule.
    // The message names the clip and the path.
    RenderPlan escaping = makePlan({makeClip(Uuid::random(), "../../etc/passwd", 0, 1)});
    // The title is set because the message names the clip by it, which tells the user which shot
    // to look at.
    escaping.clips[0].title = "Stir the sauce";
    EXPECT_EQ(errorText([&] { package.render(escaping, makeTarget(96, 160), makePreset(), {}); }),
              "Video export failed: The recording of the clip \"Stir the sauce\" is refused: \"../../etc/passwd\". "
              "The file name is invalid.");
    // Slide times beyond any sensible video are refused before anything is written.
    RenderPlan endless = makePlan({makeClip(Uuid::random(), good, 0, 1)});
    // This length is finite and positive, so it is not dropped like a negative or not-a-number
    // slide. It has to be caught by the limit on the total length, before a frame count is worked
    // out from it.
    endless.introDurationSeconds = 1e300;
    EXPECT_EQ(errorText([&] { package.render(endless, makeTarget(96, 160), makePreset(), {}); }),
              "Video export failed: The video would last longer than 24 hours. Check the trims and the slide times of "
              "the project.");
    EXPECT_TRUE(package.outputs().empty());
}

TEST(AspectVideoRenderer, PaintsTheOverlayOverEveryFrame) {
    Package package;
    std::string take = package.solidMovie("a.mov", red, 1.0);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), take, 0, 1)});
    plan.introDurationSeconds = 0.5;

    // A bar across the top whose length follows the time; the intro gets it too.
    class TimeBar : public FrameOverlay {
    public:
        void paint(QImage& frame, double seconds, VideoAspect aspect) const override {
            // Draws only for the aspect of this test's target, so the bar would be absent and the
            // samples would fail if the renderer passed on another one.
            if (aspect != VideoAspect::square1x1) return;
            QPainter painter(&frame);
            painter.fillRect(QRectF(0, 0, frame.width() * seconds / 1.5, 20), QColor(30, 200, 60));
        }
    };
    RenderOptions options = fullFrame();
    int made = 0;
    options.scenes.makeOverlay = [&](const RenderPlan& p, const RenderTarget& target, const VisualPreset& preset,
                                     const fs::path& packageFolder) -> std::unique_ptr<FrameOverlay> {
        // Counts the calls, because the overlay should be made once for the render and then paint
        // all 45 frames. The checks around it confirm that the hook gets the same plan, target,
        // preset and folder as the render.
        ++made;
        EXPECT_EQ(p.clips.size(), 1u);
        EXPECT_EQ(target.aspect, VideoAspect::square1x1);
        EXPECT_EQ(preset.id, Text("com.example.test"));
        EXPECT_EQ(packageFolder, package.path());
        return std::make_unique<TimeBar>();
    };
    fs::path out = package.render(plan, makeTarget(96, 96, VideoAspect::square1x1), fullFramePreset(), options);
    EXPECT_EQ(made, 1);
    // The bar is 96 · t / 1.5 pixels long: 12.8 at 0.2 s, 51.2 at 0.8 s and 89.6 at 1.4 s. Points
    // to its right or below its 20 rows show what lies under it, black in the intro and red in the
    // clip.
    struct Sample {
        double t;
        int x, y;
        QColor expected;
    } samples[] = {
        {0.2, 4, 10, green}, {0.2, 40, 10, black}, {0.8, 40, 10, green},
        {0.8, 70, 10, red},  {0.8, 48, 60, red},   {1.4, 80, 10, green},
    };
    for (const auto& s : samples) {
        QColor got = colourAt(out, s.t, s.x, s.y);
        EXPECT_TRUE(near(got, s.expected)) << "t " << s.t << " x " << s.x << ": " << describe(got);
    }
}
