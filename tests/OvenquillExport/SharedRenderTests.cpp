// Several formats rendered together from one decode of each take: every file
// shows the same frames as a render of its format alone, and a stop or a
// failure in any format ends them all and leaves nothing behind.

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RenderPipeline.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/PresetValidation.h"

#include "support/OverlayFixtures.h"
#include "support/PackFixtures.h"
#include "support/TestMedia.h"
#include "support/TestPlans.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

using namespace ovenquill;
using namespace ovenquill::testing;
namespace fs = std::filesystem;

namespace {

// Length in seconds of one output frame at 30 frames a second. Sample times are built from it.
constexpr double frame = 1.0 / 30;

// Frame n of a take is painted in a colour of its own, so a sampled colour
// tells which source frame an output frame shows.
QColor counterColour(int n) { return QColor::fromHsv((n * 47) % 360, 200, 220); }

// Returns the path relative to the package, the form in which clips and takes name their media,
// and not the place on disk.
std::string writeCounterTake(const fs::path& package, const std::string& name, int frames) {
    TestMovie movie;
    movie.frames = frames;
    // The rendered files are later expected to have an audio track, so the takes bring sound
    // along.
    movie.audio = true;
    // Neighbouring frames lie 47 degrees of hue apart: frame 1 has hue 47, and frame 8 has 376 -
    // 360 = 16. As 47 and 360 share no factor, no hue comes back within 360 frames.
    movie.paint = [](QImage& image, int n) { image.fill(counterColour(n)); };
    fs::create_directories(package / "media/takes");
    writeMovie(package / "media/takes" / name, movie);
    return "media/takes/" + name;
}

// Each format gets a bar of its own colour across the top.
class AspectBar : public FrameOverlay {
public:
    // The time is ignored, so the bar is the same in each frame and only the format decides its
    // colour.
    void paint(QImage& image, double, VideoAspect aspect) const override {
        static const std::map<VideoAspect, QColor> colours = {{VideoAspect::vertical9x16, QColor(250, 250, 250)},
                                                              {VideoAspect::portrait4x5, QColor(0, 0, 0)},
                                                              {VideoAspect::square1x1, QColor(250, 250, 0)},
                                                              {VideoAspect::landscape16x9, QColor(0, 250, 250)}};
        // The temporary painter ends with this statement, so the drawing is complete before the
        // image is used again. The bar makes a mixed-up overlay measurable: white in place of
        // black over 8 of 128 rows shifts the picture's mean by about 250 / 16 = 15.6, well over
        // the limit of 2 used below.
        QPainter(&image).fillRect(QRect(0, 0, image.width(), 8), colours.at(aspect));
    }
};

std::vector<QImage> framesAt(const fs::path& file, const std::vector<double>& times) {
    VideoFrameReader reader(file, file.filename().string());
    FrameConverter converter;
    std::vector<QImage> images;
    for (double t : times) {
        auto decoded = reader.frameAt(t);
        // Skipping a missing frame would shift all later pictures against their times, and callers
        // pair the two by index.
        if (!decoded) throw std::runtime_error("no frame at " + std::to_string(t));
        QImage image;
        converter.toImage(*decoded, image);
        // A deep copy, so the stored picture owns its pixels whatever memory the converter filled.
        images.push_back(image.copy());
    }
    return images;
}

// Mean absolute difference per channel of two pictures of one size.
double difference(const QImage& a, const QImage& b) {
    // Pictures of different size count as wholly different, which also keeps the loops from
    // reading outside the smaller one.
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Three channels per pixel, so the result lies between 0 and 255. Pictures that differ by 6 in
    // red alone, everywhere, give 2.
    return sum / (3.0 * a.width() * a.height());
}

// The four formats at a small size, times `scale`.
std::vector<RenderTarget> smallTargets(int scale = 1) {
    // The sides keep the exact ratios of the formats, such as 72 × 128 for 9:16. Tests rely on the
    // order: vertical is at the front, landscape at the back.
    return {makeTarget(72 * scale, 128 * scale, VideoAspect::vertical9x16, 1'000'000),
            makeTarget(96 * scale, 120 * scale, VideoAspect::portrait4x5, 1'000'000),
            makeTarget(96 * scale, 96 * scale, VideoAspect::square1x1, 1'000'000),
            makeTarget(128 * scale, 72 * scale, VideoAspect::landscape16x9, 1'000'000)};
}

// Threads of this process, but for the idle workers Qt's shared pool keeps
// for a while after drawing large pictures.
int threadCount() {
    // Counts the entries under /proc, so it works on Linux only. Comparing the count before and
    // after an export shows whether its threads have ended by the time the call returns.
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread's name, and this one has exactly 15, so it
        // can be compared whole. A thread whose name cannot be read still counts.
        if (name != "Thread (pooled)") ++count;
    }
    return count;
}

}  // namespace

// Renders each case twice, once in all formats together and once per format, and compares the
// files picture by picture. The colour check comes on top, because two renders could agree and
// both show the wrong source frame.
TEST(SharedRender, EveryFormatShowsTheFramesOfItsOwnRender) {
    TemporaryFolder package;
    const std::string a = writeCounterTake(package.path(), "a.mov", 60);
    const std::string b = writeCounterTake(package.path(), "b.mov", 45);
    // Trims fall half way between source frames, so each output frame shows
    // exactly one source frame: round(in × 30 + 0.5) + frames since the clip began.
    const double half = frame / 2;

    struct Sampled {
        double t;  // output time
        std::string take;
        int sourceFrame;  // the take's frame shown at the frame's centre
    };
    // One plan with its look, and the moments at which the source frame is known. The samples
    // apply to all four formats, since timing does not depend on size.
    struct Case {
        const char* name;
        RenderPlan plan;
        VisualPreset preset;
        PresetSceneHooks scenes;
        std::vector<Sampled> samples;
        int scale = 1;  // of the targets' sizes
    };
    auto counterPlan = [&](std::vector<RenderClip> clips) {
        RenderPlan plan = makePlan(std::move(clips));
        // Six frames of intro come before the first clip, which is why its sample times count from
        // 0.2 s.
        plan.introDurationSeconds = 0.2;
        return plan;
    };
    PresetSceneHooks framed = fullFrameScenes();
    // The return type has to be the base class pointer, hence the conversion from the derived one
    // inside the lambda.
    framed.makeOverlay = [](const RenderPlan&, const RenderTarget&, const VisualPreset&, const fs::path&) {
        return std::unique_ptr<FrameOverlay>(std::make_unique<AspectBar>());
    };
    // Takes over the bar only and leaves the other hooks at their defaults, unlike the full-frame
    // scenes above.
    PresetSceneHooks aboveFooter;
    aboveFooter.makeOverlay = framed.makeOverlay;
    // In the first case the clips start at 0.2, 1.2 and 1.8 s of the output. The sample at 0.9 s
    // is 0.7 s, or 21 frames, into the first clip, which begins in source frame 15, so frame 36 is
    // due. Four frames into the third clip, the same take is back at frame 3 + 4 = 7.
    std::vector<Case> cases;
    // A take used twice (read again from an earlier time), cuts between takes.
    cases.push_back({"cuts and a take used twice",
                     counterPlan({makeClip(Uuid::random(), a, 0.5 + half, 1.5 + half),
                                  makeClip(Uuid::random(), b, half, 0.6 + half),
                                  makeClip(Uuid::random(), a, 0.1 + half, 0.6 + half)}),
                     fullFramePreset(),
                     framed,
                     {{0.2 + 3 * frame, a, 15 + 3},
                      {0.9, a, 15 + 21},
                      {1.2 + 2 * frame, b, 2},
                      {1.8 + 4 * frame, a, 3 + 4},
                      {1.8 + 12 * frame, a, 3 + 12}}});
    // Footage above each format's own footer band (of at least 170 pixels),
    // with a camera move.
    Case footer{"footer band and motion",
                counterPlan({makeClip(Uuid::random(), a, half, 1.0 + half)}),
                makePreset(),
                aboveFooter,
                {{0.2 + 5 * frame, a, 5}, {0.2 + 20 * frame, a, 20}},
                4};
    // Zooming into a frame of a single colour leaves its centre unchanged, so the colour check
    // still works under motion. The scale of 4 makes the lowest format 288 pixels high; at 72 the
    // footer band would be taller than the whole picture.
    footer.plan.clips[0].motionStyle = ClipMotionStyle::gentlePushIn;
    cases.push_back(footer);
    // A dissolve: every format blends from its own still of the outgoing shot.
    Case dissolve{
        "dissolve between shots",
        counterPlan({makeClip(Uuid::random(), a, half, 1.0 + half), makeClip(Uuid::random(), b, half, 1.0 + half)}),
        fullFramePreset(),
        framed,
        {{0.2 + 5 * frame, a, 5}, {1.2 + 20 * frame, b, 20}}};
    // The transition belongs to the incoming clip. Its 0.4 s are 12 frames, so the sample 20
    // frames into that clip sees the second take alone. The blended frames are covered by the
    // comparison with the single renders, which looks at every seventh frame.
    dissolve.plan.clips[1].transitionStyle = VideoTransitionStyle::softDissolve;
    dissolve.plan.clips[1].transitionDuration = 0.4;
    cases.push_back(dissolve);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RenderTarget> targets = smallTargets(c.scale);
        const fs::path out = package / "out" / c.name;
        fs::create_directories(out);
        // Matched to the targets by position: file i receives format i.
        std::vector<fs::path> together;
        together.reserve(targets.size());
        for (const RenderTarget& target : targets)
            together.push_back(out / ("all-" + std::string(fileSuffix(target.aspect)) + ".mp4"));
        RenderOptions options;
        options.scenes = c.scenes;
        std::vector<double> progress;
        options.progress = [&](double p) { progress.push_back(p); };
        // Collects which formats reached their encoder. The lock allows the hook to be called from
        // several threads at once.
        std::set<VideoAspect> encoding;
        std::mutex encodingMutex;
        options.beforeEncodingFrame = [&](VideoAspect aspect, int64_t) {
            std::lock_guard lock(encodingMutex);
            encoding.insert(aspect);
        };
        AspectVideoRenderer::renderAll(c.plan, targets, c.preset, package.path(), together, options);
        EXPECT_EQ(encoding.size(), 4u);

        // Built for the first format only, to learn the number of frames; the files of all four
        // are then held to that number.
        const RenderComposition composition =
            AspectVideoRenderer::makeComposition(c.plan, targets.front(), c.preset, package.path(), options);
        const int frames = static_cast<int>(composition.video.frameCount());
        // One report per frame and format: a video of 69 frames would give 276. The values may
        // repeat but never fall, and the last one is exactly 1.
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(frames) * 4);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);

        // The times compared: the sampled ones and a spread over the whole video.
        std::vector<double> times;
        // Half a frame is added so that a time falls in the middle of an output frame, where
        // rounding cannot tip it into a neighbour.
        for (int k = 0; k < frames; k += 7) times.push_back((k + 0.5) * frame);
        for (const Sampled& s : c.samples) times.push_back(s.t + half);
        // Puts the sampled times in among the spread, so both files are read from front to back.
        std::sort(times.begin(), times.end());

        for (std::size_t i = 0; i < targets.size(); ++i) {
            const RenderTarget& target = targets[i];
            SCOPED_TRACE(std::string(enumString(target.aspect)));
            const ProbedVideo probed = probe(together[i]);
            EXPECT_EQ(probed.width, target.width);
            EXPECT_EQ(probed.height, target.height);
            EXPECT_EQ(probed.frameCount, frames);
            EXPECT_NEAR(probed.frameRate, 30.0, 0.001);
            ASSERT_TRUE(probed.audioCodec);

            // Has to use the same scenes, or the pictures would differ for reasons unrelated to
            // sharing the decode.
            RenderOptions alone;
            alone.scenes = c.scenes;
            const fs::path single = out / ("one-" + std::string(fileSuffix(target.aspect)) + ".mp4");
            AspectVideoRenderer::render(c.plan, target, c.preset, package.path(), single, alone);
            const std::vector<QImage> mine = framesAt(together[i], times);
            // Both files went through lossy encoding, so the comparison allows a small mean
            // difference instead of asking for equal pixels.
            const std::vector<QImage> reference = framesAt(single, times);
            for (std::size_t k = 0; k < times.size(); ++k)
                EXPECT_LT(difference(mine[k], reference[k]), 2.0) << "t " << times[k];

            // The frame counter in the middle of the picture area.
            for (const Sampled& s : c.samples) {
                // Searching for an exact double works here because the same expression, s.t +
                // half, put the value into the list, and sorting does not change it.
                const std::size_t k =
                    static_cast<std::size_t>(std::find(times.begin(), times.end(), s.t + half) - times.begin());
                const int x = static_cast<int>(target.width / 2);
                // With a creative layout the footage fills the frame, so its middle is half the
                // height. Otherwise it occupies only the upper part, and half of that part's
                // height is taken, clear of the footer.
                const int y = c.preset.creativeLayout
                                  ? static_cast<int>(target.height / 2)
                                  : static_cast<int>(PresetRenderLayout::pictureHeight(c.preset, target.height) / 2);
                const QColor got = averageColour(mine[k], x, y, 3);
                // Being one frame off turns the hue by 47 degrees and moves at least one channel
                // by more than 60 levels, far outside the tolerance of 20.
                EXPECT_TRUE(near(got, counterColour(s.sourceFrame), 20))
                    << "t " << s.t << ": " << describe(got) << " for frame " << s.sourceFrame << " of " << s.take;
            }
        }
    }
}

// Sharing one decode requires the same footage from the same point over the same length; the size
// of the output does not matter.
TEST(SharedRender, CompositionsThatReadOtherFootageAreRenderedApart) {
    TemporaryFolder package;
    const std::string a = writeCounterTake(package.path(), "a.mov", 30);
    const std::string b = writeCounterTake(package.path(), "b.mov", 30);
    RenderPlan plan = makePlan({makeClip(Uuid::random(), a, 0, 0.5)});
    RenderPlan other = makePlan({makeClip(Uuid::random(), b, 0, 0.5)});
    // Same take and same length as the first plan, but starting 0.4 s later, so only the start
    // point can tell them apart.
    RenderPlan shifted = makePlan({makeClip(Uuid::random(), a, 0.4, 0.9)});
    const RenderTarget target = smallTargets().front();
    auto video = [&](const RenderPlan& p, const RenderTarget& t) {
        return AspectVideoRenderer::makeComposition(p, t, makePreset(), package.path()).video;
    };
    EXPECT_TRUE(RenderPipeline::decodesAlike(video(plan, target), video(plan, smallTargets().back())));
    EXPECT_FALSE(RenderPipeline::decodesAlike(video(plan, target), video(other, target)));
    EXPECT_FALSE(RenderPipeline::decodesAlike(video(plan, target), video(shifted, target)));
    // The footage is unchanged here; the added outro alone makes the video longer, and that is
    // enough to keep the two apart.
    RenderPlan longer = plan;
    longer.outroDurationSeconds = 0.5;
    EXPECT_FALSE(RenderPipeline::decodesAlike(video(plan, target), video(longer, target)));

    // Outputs that do not decode alike are refused by the shared pipeline.
    const VideoComposition first = video(plan, target);
    // Both compositions need a name, because the outputs below hold pointers to them and a
    // temporary would be gone before the call.
    const VideoComposition second = video(other, target);
    std::vector<RenderOutput> outputs(2);
    outputs[0].composition = &first;
    outputs[0].file = package / "x.mp4";
    outputs[1].composition = &second;
    outputs[1].file = package / "y.mp4";
    EXPECT_THROW(RenderPipeline::runShared(outputs, {}, {}), std::invalid_argument);
    // The refusal has to come before any output is created, including that of the first
    // composition, which is fine by itself.
    EXPECT_FALSE(fs::exists(package / "x.mp4"));
}

// The first movie of a render may be opened before the render starts; the
// render takes it only when it opens the footage the composition shows first
// from the point it starts at, and otherwise opens its own.
TEST(SharedRender, AMovieOpenedAheadIsShownOnlyWhenItIsTheFirstFootage) {
    TemporaryFolder package;
    const std::string a = writeCounterTake(package.path(), "a.mov", 60);
    // Another movie, whose frames are coloured as a's thirty frames later.
    TestMovie other;
    other.frames = 60;
    // If this movie were shown in place of the first, the clip would open with the colour of frame
    // 45, 30 degrees of hue away from that of frame 15, and the check would fail.
    other.paint = [](QImage& image, int n) { image.fill(counterColour(n + 30)); };
    const fs::path b = package / "media/takes/b.mov";
    writeMovie(b, other);
    const double half = frame / 2;
    RenderPlan plan = makePlan({makeClip(Uuid::random(), a, 0.5 + half, 1.0 + half)});
    plan.introDurationSeconds = 0.2;
    RenderOptions fullFrame;
    fullFrame.scenes = fullFrameScenes();
    const RenderComposition composition = AspectVideoRenderer::makeComposition(
        plan, smallTargets().front(), fullFramePreset(), package.path(), fullFrame);
    // Piece 0 is the intro, so the footage comes second. The reference points into the
    // composition, which has to outlive it.
    const FootagePlacement& shown = *composition.video.pieces.at(1).footage;

    for (const fs::path& opened : {shown.file, b}) {
        SCOPED_TRACE(opened.filename().string());
        // Everything but the file stays as the composition has it, so in the second round the file
        // is the only reason to turn the opened movie down.
        FootagePlacement ahead = shown;
        ahead.file = opened;
        RenderPipelineOptions options;
        options.firstReader = RenderPipeline::openAhead(ahead);
        const fs::path out = package / "out.mp4";
        // Both rounds must give the same pictures: the first may use the movie handed over, the
        // second has to open the right one itself.
        RenderPipeline::run(composition.video, {}, out, options);
        // Frame 15 of the take shows at the clip's first frame, 16 at its second.
        const std::vector<QImage> pictures = framesAt(out, {0.2 + half, 0.2 + frame + half});
        for (int k = 0; k < 2; ++k) {
            const QColor got = averageColour(pictures[k], pictures[k].width() / 2, pictures[k].height() / 2, 3);
            EXPECT_TRUE(near(got, counterColour(15 + k), 20)) << describe(got) << " for frame " << 15 + k;
        }
    }
}

// --- The publishing pack with the real renderer -------------------------------

namespace {

// A small project on disk with everything an export needs. Reports and output pile up in it, so
// each export gets a new one.
struct RealPack {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of declaration.
    TemporaryFolder root;
    fs::path package = root / "Lemon Tart.ovenquill";
    fs::path destination = root / "out" / "lemon-tart-publishing-pack";
    ProductionProject project;
    VisualPreset preset = makePreset();
    PublishingPackServices services;
    std::vector<PublishingPackProgress> reports;

    RealPack() {
        ensureGui();
        project.identity.id = Uuid::random();
        project.recipe = lemonTartRecipe();
        project.shotPlan.shots.clear();
        // The videos are made and reported in this order, so vertical is "1 of 4" and landscape "4
        // of 4".
        project.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::portrait4x5,
                                               VideoAspect::square1x1, VideoAspect::landscape16x9};
        project.exportSettings.videoBitrate = 1'000'000;
        // Twenty frames last about 0.67 s, so the 0.6 s asked for are covered. Two shots of 18
        // frames each make the 36 frames expected of the videos.
        addShot(writeCounterTake(package, "mix.mov", 20), 0.6);
        addShot(writeCounterTake(package, "bake.mov", 20), 0.6);
        // Stands in for drawing thumbnails: it puts a few bytes at the requested path and reports
        // success, so the export can go on without real pictures.
        services.makeThumbnail = [](const ProductionProject&, const RenderPlan&, const fs::path&,
                                    const fs::path& output, double, double) {
            writeFileAtomically(output, "png");
            return true;
        };
    }

    // Take and trim have the same length, so the whole declared take is used, uncut, and the shot
    // gives a single clip.
    void addShot(const std::string& take, double length) {
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = ShotPurpose::instruction;
        shot.title = "Shot";
        shot.prompt = "Film it.";
        project.shotPlan.shots.push_back(shot);
        Take t;
        t.id = Uuid::random();
        t.shotID = shot.id;
        t.relativeMediaPath = take;
        t.duration = seconds(length);
        project.takes.push_back(t);
        EditDecision d;
        d.id = Uuid::random();
        d.shotID = shot.id;
        d.selectedTakeID = t.id;
        d.trimIn = seconds(0);
        d.trimOut = seconds(length);
        project.editDecisions.push_back(d);
    }

    PublishingPackResult run(const std::stop_source& stop) {
        return PublishingPackExporter::exportPack(
            project, preset, package, destination, [this](const PublishingPackProgress& p) { reports.push_back(p); },
            stop.get_token(), services);
    }

    // Looks at the parent folder as well, because a half-finished pack could lie beside the
    // destination under another name. A missing parent is as good as an empty one.
    void expectNothingLeft(const std::string& context) const {
        EXPECT_FALSE(fs::exists(destination)) << context;
        if (fs::exists(destination.parent_path())) {
            for (const auto& entry : fs::directory_iterator(destination.parent_path()))
                ADD_FAILURE() << context << ": left " << entry.path().filename();
        }
    }
};

}  // namespace

TEST(SharedRender, PackReportsEachVideoInOrderAsTheFramesAreDone) {
    RealPack pack;
    std::stop_source stop;
    // Counted after the fixture is complete, so threads started by the GUI setup or by writing the
    // takes are in both counts.
    const int before = threadCount();
    const PublishingPackResult result = pack.run(stop);
    EXPECT_EQ(threadCount(), before);
    // Each step's first report, with the fraction it starts at; the reports
    // in between move the bar within a video as its frames are encoded.
    std::vector<double> fractions;
    std::vector<std::string> messages;
    std::map<std::string, std::vector<double>> within;  // a video's reports after its first
    for (const auto& p : pack.reports) {
        // Reports with an unchanged message belong to the step under way. The first of each run
        // goes to the two parallel lists, the others only to the map.
        if (!messages.empty() && p.message == messages.back()) {
            within[p.message].push_back(p.fractionCompleted);
            continue;
        }
        fractions.push_back(p.fractionCompleted);
        messages.push_back(p.message);
    }
    std::vector<double> all;
    for (const auto& p : pack.reports) all.push_back(p.fractionCompleted);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // The values are already known to be sorted, so the absence of equal neighbours means that
    // each report moves the bar forward.
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a report that does not move";
    for (std::size_t i = 0; i < 4; ++i) {
        // Message 0 belongs to the step before the videos, hence the offset of one.
        const std::string& message = messages[1 + i];
        // The videos share 0.56 of the bar from 0.08 on, 0.14 each: the first runs from 0.08 to
        // 0.22, the second from there to 0.36. Reports within a video must lie strictly between
        // its bounds.
        const double start = (static_cast<double>(i) * 0.56) / 4 + 0.08;
        const double next = (static_cast<double>(i + 1) * 0.56) / 4 + 0.08;
        ASSERT_FALSE(within[message].empty()) << message << " stands still";
        for (double f : within[message]) {
            EXPECT_GT(f, start) << message;
            EXPECT_LT(f, next) << message;
        }
    }
    // The doubles are compared exactly, so the values are written as the calculation that yields
    // them; a rounded literal such as 0.22 could differ in the last bit.
    EXPECT_EQ(fractions, (std::vector<double>{0.02, 0.08, (1 * 0.56) / 4 + 0.08, (2 * 0.56) / 4 + 0.08,
                                              (3 * 0.56) / 4 + 0.08, 0.66, (1 * 0.14) / 4 + 0.66, (2 * 0.14) / 4 + 0.66,
                                              (3 * 0.14) / 4 + 0.66, 0.82, 0.94, 0.98, 1.0}));
    EXPECT_EQ(messages[1], "Rendering 9:16 vertical video 1 of 4…");
    EXPECT_EQ(messages[4], "Rendering 16:9 landscape video 4 of 4…");
    for (VideoAspect aspect : pack.project.exportSettings.videoAspects) {
        const PixelSize size = pixelSize(aspect);
        const ProbedVideo probed = probe(pack.destination / ("video-" + std::string(fileSuffix(aspect)) + ".mp4"));
        EXPECT_EQ(probed.width, size.width) << enumString(aspect);
        EXPECT_EQ(probed.height, size.height) << enumString(aspect);
        // Two clips of 0.6 s at 30 frames a second, with no frames added for slides.
        EXPECT_EQ(probed.frameCount, 36) << enumString(aspect);
    }
    EXPECT_EQ(result.manifest.files.front().relativePath.str(), "video-9x16.mp4");
}

// One format's encoder acts at its frame 10, by asking for a stop or by throwing, and the other
// three have to end early too. The cases vary which format it is, so the outcome cannot depend on
// its place in the list.
TEST(SharedRender, AStopOrAFailureInAnyFormatEndsThemAllAndLeavesNoPack) {
    struct Case {
        const char* name;
        VideoAspect aspect;   // the format whose encoder acts
        bool cancel;          // stop the export, else fail that format's encoder
        std::string message;  // the failure's text
    };
    const std::vector<Case> cases = {
        {"cancel from the first format", VideoAspect::vertical9x16, true, ""},
        {"cancel from the last format", VideoAspect::landscape16x9, true, ""},
        {"the first format's encoder fails", VideoAspect::vertical9x16, false,
         "Video export failed: the 9:16 video: The disk is full."},
        {"a middle format's encoder fails", VideoAspect::square1x1, false,
         "Video export failed: the 1:1 video: The disk is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealPack pack;
        std::stop_source stop;
        std::mutex mutex;
        // The latest frame each format was about to encode.
        std::map<VideoAspect, int64_t> reached;
        pack.services.beforeEncodingFrame = [&](VideoAspect aspect, int64_t frame) {
            {
                // The inner block releases the lock before the hook stops the export or throws, so
                // the other formats are not held up meanwhile.
                std::lock_guard lock(mutex);
                reached[aspect] = frame;
            }
            // Frame 10 of 36 leaves enough frames to tell a format that was stopped from one that
            // ran on.
            if (aspect != c.aspect || frame != 10) return;
            if (c.cancel)
                stop.request_stop();
            else
                throw EncodeError("The disk is full.");
        };
        const int before = threadCount();
        try {
            pack.run(stop);
            ADD_FAILURE() << "exported";
        } catch (const CancellationError&) {
            // The two outcomes have different exception types: a requested stop must not be
            // reported as a failed export, nor a failure as a stop. The failure's text also has to
            // name the format it came from.
            EXPECT_TRUE(c.cancel);
        } catch (const PublishingPackError& e) {
            EXPECT_FALSE(c.cancel);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(threadCount(), before);
        pack.expectNothingLeft(c.name);
        // Every format was under way, and none ran to its end.
        EXPECT_EQ(reached.size(), 4u);
        // The frames are numbered from 0 to 35, so staying below 35 means that the format never
        // came to its last one.
        for (const auto& [aspect, frame] : reached) EXPECT_LT(frame, 35) << enumString(aspect);
        // The progress stopped in the videos.
        ASSERT_FALSE(pack.reports.empty());
        // The last report still belongs to the videos, so none of the later steps was begun after
        // the stop or failure.
        EXPECT_EQ(pack.reports.back().stage, PublishingPackStage::renderingVideo);
    }
}
