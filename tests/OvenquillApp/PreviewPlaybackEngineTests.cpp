// The preview player on real movies: exact seeks show the frame of their
// time, playback of kept ranges skips the omitted span and stops once at the
// end, the framed picture is the export's, and files that cannot be shown say
// why. Movies carry a frame counter in their colour (red = 8·n + 4).

#include "OvenquillApp/Playback/CroppedVideoPreview.h"

#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

namespace ovenquill {
namespace {

using namespace ovenquill::testing;

// Frame n of a counter movie is a solid colour whose red is 8·n + 4.
std::function<void(QImage&, int)> counter() {
    // Red stays within 255 only up to n = 31, where it is 252, so a movie whose frames are to be
    // told apart by colour can hold at most 32 of them.
    return [](QImage& image, int n) { image.fill(QColor(8 * n + 4, 40, 200)); };
}

// Inverts the counter. Rounding absorbs the small colour shifts that encoding and scaling bring:
// frame 15 is painted with red 124, and a measured 121 gives 117 / 8 = 14.6, still 15. An error of
// more than four levels would name a neighbouring frame.
int frameNumber(const QImage& image) {
    const QColor c = averageColour(image, image.width() / 2, image.height() / 2, 5);
    return static_cast<int>(std::lround((c.red() - 4) / 8.0));
}

// The tests count on 30 frames lasting one second, so frame n begins at n / 30 s. Changing the
// default length shifts the expected frames and times below.
fs::path counterMovie(const TemporaryFolder& folder, int frames = 30) {
    TestMovie movie;
    movie.frames = frames;
    movie.paint = counter();
    fs::path file = folder / "take.mov";
    writeMovie(file, movie);
    return file;
}

// Playback time that moves on only when the player waits for a frame's time,
// and then straight to it: every frame is on time however busy the machine is.
class SteppedClock final : public PlaybackClock {
public:
    // Guarded by the clock's own mutex, not by the lock the player passes to waitUntil, so the
    // time can be read without holding that one.
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // Never sleeps: the condition variable and the caller's lock are left alone, and the lock
    // stays held throughout. Taking the maximum keeps time from running backwards when a frame is
    // already due, as a due time before now_ leaves the clock where it is.
    void waitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, TimePoint due) override {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, due);
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_ = std::chrono::steady_clock::now();
};

// A page around the preview: it keeps the playhead and playing flag the
// player writes, as the editor page does.
struct Page {
    CroppedVideoPreview preview;
    // Tests change this copy, and nothing of it reaches the preview until update(inputs) is
    // called.
    PlayerInputs inputs;
    int ends = 0;

    // The render size starts equal to the view size; tests that want them to differ overwrite it
    // before the first seek. The file is not handed over here, so a test can still set a clock,
    // ranges or spies before loading begins.
    explicit Page(const fs::path& file, QSize size = {160, 90}) {
        preview.resize(size);
        inputs.file = file;
        inputs.framing.renderWidth = size.width();
        inputs.framing.renderHeight = size.height();
        // Writing the reported time back means the next update() hands over where the player
        // really is, not the time of the last seek. The handlers capture this, so a Page has to
        // stay where it was built.
        QObject::connect(&preview, &CroppedVideoPreview::playheadChanged,
                         [this](double s) { inputs.playheadSeconds = s; });
        // The flag is cleared before update(), so the player is told that it is paused. Without
        // that, the inputs would still ask for playback after the end.
        QObject::connect(&preview, &CroppedVideoPreview::playbackEnded, [this] {
            inputs.playing = false;
            ++ends;
            preview.update(inputs);
        });
    }
    // Hands the inputs over and waits for the seek they cause to report.
    bool seekTo(double seconds) {
        // wait() counts only a report that arrives while it runs the event loop. False means none
        // came within ten seconds, so callers assert on the result before they look at the
        // picture.
        QSignalSpy reported(&preview, &CroppedVideoPreview::playheadChanged);
        inputs.playheadSeconds = seconds;
        preview.update(inputs);
        return reported.wait(10000);
    }
};

TEST(PreviewPlaybackEngine, SeekingShowsTheFrameOfThatTime) {
    TemporaryFolder folder;
    Page page(counterMovie(folder));
    // The spy has to exist before the first seek, because that seek's update() is what hands over
    // the file. Exactly one loaded signal is expected, carrying the length in seconds.
    QSignalSpy loaded(&page.preview, &CroppedVideoPreview::loaded);
    ASSERT_TRUE(page.seekTo(0));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_NEAR(loaded[0][0].toDouble(), 1.0, 0.05);
    EXPECT_EQ(frameNumber(page.preview.currentFrame()), 0);

    // Whole file: the file's own time; backwards as well as forwards.
    struct Case {
        double at;
        int frame;
    } const wholeFile[] = {{0.5, 15}, {0.99, 29}, {0.1, 3}, {0.6334, 19}, {2.0, 29}};
    // The expected frame is the time multiplied by 30 and rounded down: 0.99 gives 29.7, so 29,
    // and 0.6334 gives 19.002, just inside frame 19. The time 2.0 lies past the end of the
    // one-second file and shows its last frame.
    for (const Case& c : wholeFile) {
        ASSERT_TRUE(page.seekTo(c.at)) << c.at;
        EXPECT_EQ(frameNumber(page.preview.currentFrame()), c.frame) << c.at;
    }

    // Joined ranges: 0.2–0.5 then 0.7–1.0; every small step shows while paused.
    page.inputs.ranges = std::vector<ClipPreviewRange>{{0.2, 0.5}, {0.7, 1.0}};
    page.inputs.playheadSeconds = 0;
    // With ranges set, time 0 is the start of the first range, at 0.2 s in the file, hence frame
    // 6.
    ASSERT_TRUE(page.seekTo(0));
    EXPECT_EQ(frameNumber(page.preview.currentFrame()), 6);
    // Times now count along the joined ranges. 0.2995 is still in the first one, at 0.4995 s in
    // the file, frame 14; 0.3 is exactly the join and belongs to the second range, at 0.7 s, frame
    // 21. 0.45 lies 0.15 into the second range, at 0.85 s, which is 25.5 and so frame 25.
    const Case joined[] = {{0.1, 9}, {0.2995, 14}, {0.3, 21}, {0.45, 25}, {0.05, 7}};
    for (const Case& c : joined) {
        ASSERT_TRUE(page.seekTo(c.at)) << c.at;
        EXPECT_EQ(frameNumber(page.preview.currentFrame()), c.frame) << c.at;
    }
}

TEST(PreviewPlaybackEngine, PlayingKeptRangesSkipsTheOmittedSpanAndStopsOnceAtTheEnd) {
    TemporaryFolder folder;
    Page page(counterMovie(folder));
    // On the real clock a slow machine could make frames late; with this one the exact frame count
    // below can be asserted.
    page.preview.player().setClock(std::make_shared<SteppedClock>());
    page.inputs.ranges = std::vector<ClipPreviewRange>{{0, 0.3}, {0.7, 1.0}};
    ASSERT_TRUE(page.seekTo(0));
    std::vector<double> sources;
    // Connected after the first seek, so that the still picture it showed is not counted among the
    // played frames. The second argument is the time in the file, the first the time along the
    // ranges.
    QObject::connect(&page.preview, &CroppedVideoPreview::frameShown,
                     [&](double, double source) { sources.push_back(source); });
    QSignalSpy ended(&page.preview, &CroppedVideoPreview::playbackEnded);
    page.inputs.playing = true;
    page.preview.update(page.inputs);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(page.ends, 1);
    EXPECT_FALSE(page.inputs.playing);
    // The playhead ends on the joined length, 0.3 + 0.3, and not on the file time 1.0.
    EXPECT_DOUBLE_EQ(page.inputs.playheadSeconds, 0.6);
    // Each range holds 0.3 × 30 = 9 frames, which makes 18.
    EXPECT_EQ(sources.size(), 18u);  // every frame of the 0.6 s, none dropped
    // The margins let a time that lands on an edge of the gap pass despite rounding; only times
    // truly inside it fail.
    for (double s : sources) EXPECT_FALSE(s > 0.3 + 1e-6 && s < 0.7 - 1e-6) << s;
    // The last frame begins at 29 / 30 = 0.967 s, 0.033 before the end of the file, so the
    // tolerance has to be a little more than one frame.
    EXPECT_NEAR(sources.back(), 1.0, 0.04);
    EXPECT_EQ(frameNumber(page.preview.currentFrame()), 29);
    EXPECT_FALSE(ended.wait(200));  // no second end

    // Playing again starts from 0.
    QSignalSpy frames(&page.preview, &CroppedVideoPreview::frameShown);
    // The page still holds the playhead at 0.6 here and does not reset it, so going back to the
    // start is left to the player.
    page.inputs.playing = true;
    page.preview.update(page.inputs);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(page.ends, 2);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_LT(frames[0][0].toDouble(), 0.1);
}

// Play holds the clock until the frames ahead are composed; with fewer frames
// than that left before the end, it still starts, and ends once.
TEST(PreviewPlaybackEngine, PlayingTheLastFewFramesStartsAndEnds) {
    TemporaryFolder folder;
    Page page(counterMovie(folder));
    page.preview.player().setClock(std::make_shared<SteppedClock>());
    page.inputs.ranges = std::vector<ClipPreviewRange>{{0, 1.0}};
    // From 0.9 the frames 27, 28 and 29 are left; from 0.97, which is 29.1 frames in, only the
    // last one is.
    for (double from : {0.9, 0.97}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(page.seekTo(from));
        std::vector<double> sources;
        auto shown = QObject::connect(&page.preview, &CroppedVideoPreview::frameShown,
                                      [&](double, double source) { sources.push_back(source); });
        QSignalSpy ended(&page.preview, &CroppedVideoPreview::playbackEnded);
        page.inputs.playing = true;
        page.preview.update(page.inputs);
        ASSERT_TRUE(ended.wait(10000));
        // The handler refers to this round's sources, while the preview lives on into the next
        // round, so the connection must not outlast the round.
        QObject::disconnect(shown);
        EXPECT_EQ(ended.size(), 1);
        ASSERT_FALSE(sources.empty());
        EXPECT_NEAR(sources.back(), 1.0, 0.04);
        EXPECT_EQ(frameNumber(page.preview.currentFrame()), 29);
    }
}

TEST(PreviewPlaybackEngine, TheFramedPictureIsTheExportsFrame) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 320;
    movie.height = 180;
    movie.frames = 30;
    // Four different quadrants and a white centre make a shift, a turn or a mirrored picture show
    // up as wrong colours, which a plain fill would hide.
    movie.paint = [](QImage& image, int) {
        QPainter p(&image);
        p.fillRect(0, 0, 160, 90, QColor(220, 40, 40));
        p.fillRect(160, 0, 160, 90, QColor(40, 200, 60));
        p.fillRect(0, 90, 160, 90, QColor(40, 60, 220));
        p.fillRect(160, 90, 160, 90, QColor(230, 220, 40));
        p.fillRect(150, 80, 20, 20, Qt::white);
    };
    writeMovie(folder / "take.mov", movie);

    AspectReframe reframe;
    reframe.aspect = VideoAspect::vertical9x16;
    reframe.scale = 1.4;
    reframe.offsetX = 0.4;
    reframe.offsetY = -0.2;
    reframe.rotationDegrees = 6;
    RenderClip clip = makeClip(Uuid::random(), "take.mov", 0, 1);
    clip.aspectReframes = std::vector<AspectReframe>{reframe};
    clip.motionStyle = ClipMotionStyle::gentlePushIn;
    RenderOptions options;
    options.scenes = fullFrameScenes();
    // The target has the preview's own size, 90 × 160, so the two pictures can be compared pixel
    // by pixel without scaling.
    const RenderComposition exported = AspectVideoRenderer::makeComposition(makePlan({clip}), makeTarget(90, 160),
                                                                            fullFramePreset(), folder.path(), options);
    // The loop below passes the first piece for every time, which is right only while the single
    // clip makes a single piece.
    ASSERT_EQ(exported.video.pieces.size(), 1u);

    Page page(folder / "take.mov", {90, 160});
    page.inputs.ranges = std::vector<ClipPreviewRange>{{0, 1}};
    // The same numbers go to both sides by different ways: to the export inside the clip's
    // reframe, to the preview as separate framing fields. A new framing value has to be set on
    // both, or the pictures part.
    page.inputs.framing.formatScale = reframe.scale;
    page.inputs.framing.offsetX = reframe.offsetX;
    page.inputs.framing.offsetY = reframe.offsetY;
    page.inputs.framing.rotationDegrees = *reframe.rotationDegrees;
    page.inputs.framing.motionStyle = ClipMotionStyle::gentlePushIn;

    VideoFrameReader reader(folder / "take.mov", "take.mov");
    FrameCompositor compositor;
    // Several times are needed because the push-in changes the picture as the clip runs; at 0
    // alone, a motion missing from the preview could go unnoticed.
    for (double t : {0.0, 0.5, 0.9}) {
        ASSERT_TRUE(page.seekTo(t)) << t;
        // The export's frame at the same time.
        QImage expected;
        const auto frame = reader.frameAt(t);
        compositor.compose(exported.video, exported.video.pieces.data(), t, frame.get(), nullptr, expected);
        const QImage shown = page.preview.currentFrame();
        // Checked first because the loops read both images at the shown picture's coordinates.
        ASSERT_EQ(shown.size(), expected.size());
        double difference = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y), b = expected.pixelColor(x, y);
                difference +=
                    std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            }
        // The mean difference per colour channel, out of 255. For 90 × 160 pixels that is 43,200
        // values, so the sum has to stay below 86,400.
        EXPECT_LT(difference / (shown.width() * shown.height() * 3), 2.0) << t;
    }
}

TEST(PreviewPlaybackEngine, APreviewSmallerThanItsRenderSizeIsTheExportsFrameScaledDown) {
    // A take larger than the preview, with detail everywhere: coloured
    // quadrants, a checkerboard of 40-pixel squares and a white centre.
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 640;
    movie.height = 360;
    movie.frames = 30;
    movie.paint = [](QImage& image, int) {
        QPainter p(&image);
        const QColor quadrants[] = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 60, 220),
                                    QColor(230, 220, 40)};
        for (int y = 0; y < 360; y += 40)
            for (int x = 0; x < 640; x += 40) {
                // The quadrant is chosen by a square's top left corner. The row at y = 160 still
                // counts as upper and reaches down to 200, so the colours change there and not at
                // 180.
                const QColor base = quadrants[(x >= 320 ? 1 : 0) + (y >= 180 ? 2 : 0)];
                // Neighbouring squares differ by one in (x + y) / 40, so full and darkened colour
                // alternate: (0, 0) is dark, (40, 0) full.
                p.fillRect(x, y, 40, 40, ((x + y) / 40) % 2 ? base : base.darker(170));
            }
        p.fillRect(300, 160, 40, 40, Qt::white);
    };
    writeMovie(folder / "take.mov", movie);

    struct Case {
        const char* name;
        VideoAspect aspect;
        QSize render;  // the export's frame
        QSize shown;   // the preview's, a quarter of it
        double scale, offsetX, offsetY, rotation;
        ClipMotionStyle motion;
    } const cases[] = {
        {"9:16, turned, pushing in",
         VideoAspect::vertical9x16,
         {360, 640},
         {90, 160},
         1.3,
         0.4,
         -0.2,
         6,
         ClipMotionStyle::gentlePushIn},
        {"16:9, panning", VideoAspect::landscape16x9, {640, 360}, {160, 90}, 1.2, 0, 0.3, 0, ClipMotionStyle::panLeft},
        {"1:1, still", VideoAspect::square1x1, {480, 480}, {120, 120}, 1, -0.5, 0, 0, ClipMotionStyle::none},
    };
    VideoFrameReader reader(folder / "take.mov", "take.mov");
    FrameCompositor compositor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AspectReframe reframe;
        reframe.aspect = c.aspect;
        reframe.scale = c.scale;
        reframe.offsetX = c.offsetX;
        reframe.offsetY = c.offsetY;
        reframe.rotationDegrees = c.rotation;
        RenderClip clip = makeClip(Uuid::random(), "take.mov", 0, 1);
        clip.aspectReframes = std::vector<AspectReframe>{reframe};
        clip.motionStyle = c.motion;
        RenderOptions options;
        options.scenes = fullFrameScenes();
        // The export is composed at the full render size, and scaled down only afterwards for the
        // comparison.
        const RenderComposition exported = AspectVideoRenderer::makeComposition(
            makePlan({clip}), makeTarget(c.render.width(), c.render.height(), c.aspect), fullFramePreset(),
            folder.path(), options);
        ASSERT_EQ(exported.video.pieces.size(), 1u);

        Page page(folder / "take.mov", c.shown);
        // Replaces the view size the constructor put here. The preview now has to bring a framing
        // meant for 360 × 640 down to 90 × 160 by itself.
        page.inputs.framing.renderWidth = c.render.width();
        page.inputs.framing.renderHeight = c.render.height();
        page.inputs.ranges = std::vector<ClipPreviewRange>{{0, 1}};
        page.inputs.framing.formatScale = reframe.scale;
        page.inputs.framing.offsetX = reframe.offsetX;
        page.inputs.framing.offsetY = reframe.offsetY;
        page.inputs.framing.rotationDegrees = c.rotation;
        page.inputs.framing.motionStyle = c.motion;
        for (double t : {0.0, 0.6}) {
            ASSERT_TRUE(page.seekTo(t)) << t;
            QImage full;
            const auto frame = reader.frameAt(t);
            compositor.compose(exported.video, exported.video.pieces.data(), t, frame.get(), nullptr, full);
            ASSERT_EQ(full.size(), c.render);
            // Each view is exactly a quarter of its render size both ways, so ignoring the aspect
            // distorts nothing and gives exactly the preview's size.
            const QImage expected = full.scaled(c.shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage shown = page.preview.currentFrame();
            ASSERT_EQ(shown.size(), c.shown) << t;
            // On average within a few levels; a picture placed one preview
            // pixel off differs by far more along the squares' edges.
            double difference = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor a = shown.pixelColor(x, y), b = expected.pixelColor(x, y);
                    difference +=
                        std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                }
            EXPECT_LT(difference / (shown.width() * shown.height() * 3), 3.0) << t;
        }
    }
}

// The composed frame is drawn on whole pixels at its own size, however the
// render frame's aspect fits the view (here to a fractional height): a
// pattern of single-pixel stripes comes through unchanged.
TEST(PreviewPlaybackEngine, TheFrameIsDrawnPixelForPixel) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 1920;
    movie.height = 1080;
    movie.frames = 3;
    movie.paint = [](QImage& image, int) {
        image.fill(Qt::black);
        QPainter p(&image);
        // Scaled from 1920 to 320 pixels, a six-pixel stripe becomes a single pixel, so drawing
        // the frame at a fractional position or size would blend neighbouring stripes.
        for (int x = 0; x < image.width(); x += 12) p.fillRect(x, 0, 6, image.height(), QColor(240, 200, 40));
        for (int y = 0; y < image.height(); y += 12) p.fillRect(0, y, image.width(), 6, QColor(30, 90, 220));
    };
    const fs::path file = folder / "stripes.mov";
    writeMovie(file, movie);
    // A 1920 × 859 frame fits 320 × 144 at a height of 143.2 and 331 × 200 at 148.1, both limited
    // by width; 400 × 145 is limited by height, at a width of 324.1.
    for (const QSize view : {QSize(320, 144), QSize(331, 200), QSize(400, 145)}) {
        SCOPED_TRACE(view.width());
        Page page(file, view);
        page.inputs.framing.renderWidth = 1920;
        page.inputs.framing.renderHeight = 859;
        ASSERT_TRUE(page.seekTo(0.04));
        // Both pictures are brought to the same opaque format, so that the comparison sees colours
        // and not a difference in alpha.
        const QImage frame = page.preview.currentFrame().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
        const QImage shown = page.preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture is centred, and an odd pixel left over goes to the left or the top: one
        // spare pixel gives (1 + 1) / 2 = 1 before the picture and none after it.
        const QPoint at((view.width() - frame.width() + 1) / 2, (view.height() - frame.height() + 1) / 2);
        int differing = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (shown.pixel(at.x() + x, at.y() + y) != frame.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "of " << frame.width() << " x " << frame.height() << " pixels at " << at.x() << ", "
                                << at.y();
        // Black all around it.
        const QRect picture(at, frame.size());
        int notBlack = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                if (!picture.contains(x, y) && shown.pixel(x, y) != qRgb(0, 0, 0)) ++notBlack;
        EXPECT_EQ(notBlack, 0);
    }
}

// The bars beside the picture do not change while it plays: a new frame in
// the same place paints the picture again, not the whole view.
TEST(PreviewPlaybackEngine, WhilePlayingOnlyThePictureIsPaintedAgain) {
    struct PaintRegions final : QObject {
        std::vector<QRegion> regions;
        bool eventFilter(QObject*, QEvent* event) override {
            // Only the region is noted; returning false afterwards lets the preview paint as
            // usual.
            if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
            return false;
        }
    };
    TemporaryFolder folder;
    Page page(counterMovie(folder), QSize(320, 144));
    page.inputs.framing.renderWidth = 1920;
    page.inputs.framing.renderHeight = 1080;
    page.preview.player().setClock(std::make_shared<SteppedClock>());
    page.preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.preview));
    ASSERT_TRUE(page.seekTo(0));
    // Lets the paints caused by showing the window and by the first seek go by before the filter
    // starts to listen.
    QTest::qWait(50);
    // A 16:9 picture 144 pixels high is 256 wide, which leaves (320 − 256) / 2 = 32 pixels for the
    // bar on each side.
    const QRect picture(32, 0, 256, 144);
    ASSERT_EQ(page.preview.currentFrame().size(), picture.size());

    PaintRegions paints;
    page.preview.installEventFilter(&paints);
    int shown = 0;
    QObject::connect(&page.preview, &CroppedVideoPreview::frameShown, [&] { ++shown; });
    page.inputs.playing = true;
    page.preview.update(page.inputs);
    // Stops at 25 of the movie's 30 frames, so the test does not depend on reaching the end of
    // playback.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown >= 25; }, 10000)) << shown << " frames";
    page.preview.removeEventFilter(&paints);
    const auto onlyPicture = std::count_if(paints.regions.begin(), paints.regions.end(),
                                           [&](const QRegion& r) { return r.boundingRect() == picture; });
    // Far fewer than the 25 frames shown, because Qt may merge several pending updates into one
    // paint event.
    EXPECT_GE(onlyPicture, 3) << "of " << paints.regions.size() << " paints";
}

TEST(PreviewPlaybackEngine, AFileThatCannotBeShownSaysWhy) {
    TemporaryFolder folder;
    // Three kinds of failure: readable media without a picture, a file that is not media at all,
    // and missing.mov, which is never written.
    writeAudio(folder / "voice.m4a", TestAudio{});
    { std::ofstream(folder / "broken.mov") << "not a movie"; }
    struct Case {
        std::string file;
        std::string message;
    } const cases[] = {
        {"voice.m4a", "A selected recording has no video track: voice.m4a"},
        {"missing.mov", "The media file missing.mov could not be read: the file does not exist."},
        {"broken.mov",
         "The media file broken.mov could not be read: the file is damaged or incomplete (Invalid data found when "
         "processing input)."},
    };
    for (const Case& c : cases) {
        Page page(folder / c.file);
        QSignalSpy failed(&page.preview, &CroppedVideoPreview::failed);
        // Not seekTo(), which waits for a playhead report; here the failure signal is the answer
        // expected.
        page.preview.update(page.inputs);
        ASSERT_TRUE(failed.wait(10000)) << c.file;
        EXPECT_EQ(page.preview.failure().toStdString(), c.message);
    }

    // A take cut short while shown: reading on either still works from what
    // is left or fails with a message; nothing hangs or crashes.
    fs::path file = counterMovie(folder, 90);
    Page page(file);
    ASSERT_TRUE(page.seekTo(0));
    // The file shrinks after its first frame has been shown. The time sought next, 2.5 s, is frame
    // 75 of 90, well away from that frame.
    fs::resize_file(file, 2000);
    QSignalSpy failed(&page.preview, &CroppedVideoPreview::failed);
    QSignalSpy reported(&page.preview, &CroppedVideoPreview::playheadChanged);
    page.inputs.playheadSeconds = 2.5;
    page.preview.update(page.inputs);
    // Either signal ends the wait, as how much can still be read after the cut is not fixed. Only
    // silence for ten seconds fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() || !reported.isEmpty(); }, 10000));
    if (!failed.isEmpty()) {
        EXPECT_FALSE(page.preview.failure().isEmpty());
    }
}

}  // namespace
}  // namespace ovenquill
