// Whole renders with the included presets drawn into the video: the frames of
// the file carry the overlay the layer model draws for their times.

#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"
#include "OvenquillPresets/PresetValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace ovenquill {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Renders whole videos with preset overlays and compares decoded frames with the pictures
// PresetLayerOverlay draws for the same moments. The PresetRender fixture writes one solid green
// take, points plans at it and renders into its temporary folder. The helper functions turn a time
// into its frame start and two images into a single number, so lossy video can be judged by
// thresholds. Further tests feed in odd fonts, values and artwork, and check which folder an asset
// is taken from. Tests that set environment variables unset them at the end, because those belong
// to the whole process.
const QColor green(30, 200, 60);

struct Rendered {
    fs::path file;
    std::unique_ptr<PresetLayerOverlay> overlay;
};

class PresetRender : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before fonts and text can be used, so this comes ahead
        // of everything else in the fixture.
        ensureGui();
        TestMovie movie;
        movie.frames = 90;
        movie.paint = solid(green);
        fs::create_directories(folder_ / "media");
        writeMovie(folder_ / "media/take.mov", movie);
    }

    // Works on its own copy of the plan, so the caller's plan keeps its paths. The path is
    // relative to folder_, which render() hands to the renderer as the media root.
    RenderPlan withMedia(RenderPlan plan) {
        for (auto& c : plan.clips) c.relativeMediaPath = "media/take.mov";
        return plan;
    }

    // An exception from the renderer passes straight through to the test, and BadPresetInput
    // depends on that to read the refusal message.
    fs::path render(const RenderPlan& plan, const VisualPreset& preset, const RenderTarget& target,
                    const std::string& name) {
        fs::path out = folder_ / (name + ".mp4");
        RenderOptions options;
        // These hooks connect the preset overlay to the render; the comparisons against
        // PresetLayerOverlay rest on them.
        options.scenes = PresetOverlay::sceneHooks();
        options.composeThreads = 2;
        AspectVideoRenderer::render(plan, target, preset, folder_.path(), out, options);
        return out;
    }

    // googletest builds a new fixture for each test, so tests do not share this folder. Within a
    // test, renders with the same name go to the same path, so frames have to be read before the
    // next render of that name.
    TemporaryFolder folder_;
};

// The frame shown at `seconds` and the time its overlay was drawn for.
double frameTime(double seconds) { return std::floor(seconds * 30 + 1e-9) / 30; }

// Mean difference of the pixels the overlay covers fully.
double coveredDifference(const QImage& video, const QImage& overlay) {
    double sum = 0;
    long n = 0;
    // Loops over the size of the overlay, so the video must be at least as large. The aspect test
    // asserts equal sizes before it calls this.
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x) {
            const QRgb o = overlay.pixel(x, y);
            // A partly transparent pixel is mixed with footage in the video, so only opaque pixels
            // can be compared directly.
            if (qAlpha(o) != 255) continue;
            const QRgb v = video.pixel(x, y);
            sum += std::abs(qRed(o) - qRed(v)) + std::abs(qGreen(o) - qGreen(v)) + std::abs(qBlue(o) - qBlue(v));
            ++n;
        }
    // The sum runs over three channels, hence 3n: one pixel that is off by 6, 3 and 0 gives 9 / 3
    // = 3. With no opaque pixel the result is 0, which looks like a perfect match, so callers need
    // coveredPixels to rule that out.
    return n ? sum / (3.0 * n) : 0;
}

// Each comparison adds 0 or 1, giving the number of opaque pixels that coveredDifference would
// use.
long coveredPixels(const QImage& overlay) {
    long n = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x) n += qAlpha(overlay.pixel(x, y)) == 255;
    return n;
}

TEST_F(PresetRender, IncludedPresetsInEveryAspectShowTheirOverlayAtItsTimes) {
    const RenderPlan plan = withMedia(overlayPlan());
    // Window edges: ingredients 1.5–3.5, step 1 3.5–5.5, step 2 5.5–8.5, outro 8.5–10.5.
    const double samples[] = {0.4, 2.0, 3.45, 3.55, 5.45, 5.55, 8.45, 9.5};
    for (const VisualPreset& preset : includedPresets()) {
        for (VideoAspect aspect : enumCases<VideoAspect>()) {
            const PixelSize px = pixelSize(aspect);
            // Integer division takes a fifth of each side and rounds it down to an even number, as
            // 4:2:0 video needs: 1080 becomes 216, and a fifth of 217 would become 216 too.
            // Smaller frames keep this loop over presets and aspects affordable.
            const RenderTarget target = makeTarget(px.width / 5 / 2 * 2, px.height / 5 / 2 * 2, aspect);
            const QSize size(static_cast<int>(target.width), static_cast<int>(target.height));
            SCOPED_TRACE(preset.name.str() + " " + std::string(enumString(aspect)));
            const fs::path file = render(plan, preset, target, "video");
            // Built from the same preset, plan and size as the render but without going through
            // the video, so it can serve as the expected picture.
            PresetLayerOverlay overlay(size,
                                       PresetOverlay::applyPresetOverlay(preset, plan, QSizeF(size), std::nullopt));
            for (double t : samples) {
                // The extra 5 ms moves the request off the frame boundary, where rounding could
                // pick the frame before. At 30 frames a second a frame lasts about 33 ms, so 2.005
                // s is still frame 60.
                const QImage video = frameAt(file, t + 0.005).convertToFormat(QImage::Format_ARGB32);
                // The overlay is drawn for the start of the frame and not for t itself: 3.45 s
                // lies in frame 103, which starts at about 3.433 s.
                const QImage expected = overlay.picture(frameTime(t)).convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(video.size(), size);
                // The limit of 12 out of 255 per channel leaves room for the losses of video
                // encoding.
                EXPECT_LT(coveredDifference(video, expected), 12) << "t " << t;
                // Without this an empty overlay would pass the check above with a difference of 0.
                EXPECT_GT(coveredPixels(expected), 0) << "t " << t;
            }
            // Across each edge the overlay changes, and the file follows it.
            // (Creator scenes enter with animations, so they are compared once in.)
            const double settle = preset.creativeLayout ? 0.9 : 0.05;
            // Before is 0.05 s ahead of the edge. After is 3.55 s for plain presets and 4.4 s for
            // creative ones at the first edge, both still inside step 1, which ends at 5.5 s.
            for (double edge : {3.5, 5.5}) {
                const QImage before = overlay.picture(frameTime(edge - 0.05)).convertToFormat(QImage::Format_ARGB32);
                const QImage after = overlay.picture(frameTime(edge + settle)).convertToFormat(QImage::Format_ARGB32);
                const QImage videoAfter = frameAt(file, edge + settle + 0.005).convertToFormat(QImage::Format_ARGB32);
                // Shows that the two pictures really differ; otherwise the comparison of the video
                // with each of them below would say nothing.
                EXPECT_GT(coveredDifference(after, before), 1) << "edge " << edge;
                EXPECT_LT(coveredDifference(videoAfter, after), coveredDifference(videoAfter, before))
                    << "edge " << edge;
            }
            // Footage shows where the overlay is clear.
            const QImage method = frameAt(file, 4.5).convertToFormat(QImage::Format_ARGB32);
            const QImage clear = overlay.picture(frameTime(4.5));
            // A negative x means that no clear spot has been found yet. The scan goes down the
            // middle column in steps of 4 and stops at the first fully transparent pixel. The
            // margin of 4 keeps the averaged patch inside the image.
            QPoint probe(-1, -1);
            for (int y = 4; y < size.height() - 4 && probe.x() < 0; y += 4)
                if (qAlpha(clear.pixel(size.width() / 2, y)) == 0) probe = QPoint(size.width() / 2, y);
            ASSERT_GE(probe.x(), 0);
            EXPECT_TRUE(near(averageColour(method, probe.x(), probe.y(), 3), green, 24))
                << describe(averageColour(method, probe.x(), probe.y(), 3));
        }
    }
}

TEST_F(PresetRender, CreatorEntranceMovesThenSettles) {
    const VisualPreset* creator = nullptr;
    // There is no break, so the last preset with a creative layout is the one tested.
    for (const VisualPreset& p : includedPresets())
        if (p.creativeLayout) creator = &p;
    ASSERT_TRUE(creator);
    const RenderPlan plan = withMedia(overlayPlan());
    const QSize size(216, 384);
    PresetLayerOverlay overlay(size, PresetOverlay::applyPresetOverlay(*creator, plan, QSizeF(size), std::nullopt));
    // The intro scene enters; the first method scene (3.5–5.5 s) enters and settles.
    const QImage early = overlay.picture(0.1), later = overlay.picture(0.3);
    // Both times lie in the first method scene, 0.05 s and 0.3 s after it starts, while it is
    // still moving.
    EXPECT_NE(overlay.picture(3.55), overlay.picture(3.8));
    const QImage settled = overlay.picture(4.5), stillSettled = overlay.picture(5.2);
    EXPECT_NE(early, later);
    // The pictures 1.0 s and 1.7 s into the scene must be equal pixel for pixel, so no animation
    // may still be running by then.
    EXPECT_EQ(settled, stillSettled);
    const fs::path file = render(plan, *creator, makeTarget(216, 384), "creator");
    const QImage a = frameAt(file, 0.1 + 0.005).convertToFormat(QImage::Format_ARGB32);
    const QImage b = frameAt(file, 4.5 + 0.005).convertToFormat(QImage::Format_ARGB32);
    // Only asks that the early frame is no further from the early picture than from the settled
    // one. The 0.01 lets a tie pass.
    EXPECT_LT(coveredDifference(a, early.convertToFormat(QImage::Format_ARGB32)),
              coveredDifference(a, settled.convertToFormat(QImage::Format_ARGB32)) + 0.01);
    EXPECT_LT(coveredDifference(b, settled.convertToFormat(QImage::Format_ARGB32)), 12);
    saveScreenshot(early, "overlay-creator-entrance-early");
    saveScreenshot(settled, "overlay-creator-entrance-settled");
}

TEST_F(PresetRender, LongRecipeStaysInsideItsBoxes) {
    const RenderPlan plan = withMedia(longRecipePlan());
    // A copy, so that the signature preset can be added to the included ones.
    std::vector<VisualPreset> presets = includedPresets();
    presets.push_back(signaturePreset());
    for (const VisualPreset& preset : presets) {
        SCOPED_TRACE(preset.name.str());
        const QSize size(216, 384);
        PresetLayerOverlay overlay(size, PresetOverlay::applyPresetOverlay(preset, plan, QSizeF(size), std::nullopt));
        const double F = PresetRenderLayout::footerHeight(preset, size.height());
        // Samples from 1.25 s to 17.75 s in half-second steps, a quarter second off the round
        // times.
        for (double t = 1.0; t < 1 + 2 + 15; t += 0.5) {
            const QImage picture = overlay.picture(t + 0.25);
            // Creative layouts are not bound to the footer band. Their pictures are still drawn
            // above, so a failure while drawing would show up.
            if (preset.creativeLayout) continue;
            // Nothing of a caption reaches above the footer band.
            for (int y = 0; y < static_cast<int>(size.height() - F) - 1; y += 2)
                for (int x = 0; x < size.width(); x += 2)
                    ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << "t " << t << " at " << x << "," << y;
            // Halves are exact in floating point, so the comparison with 0 holds at t = 5, 10 and
            // 15.
            if (std::fmod(t, 5) == 0)
                saveScreenshot(picture, "overlay-long-" + preset.id.str() + "-" + std::to_string(int(t)));
        }
        // The result is not inspected; the long texts only have to get through a complete render
        // without an exception.
        render(plan, preset, makeTarget(216, 384), "long");
    }
}

TEST_F(PresetRender, BadPresetInput) {
    // A font that is not installed: the fallback, at the size asked.
    const QFont missing = PresetFonts::resolved("No Such Font 12345", 23);
    EXPECT_EQ(missing.family(), PresetFonts::fallbackFamily());
    EXPECT_EQ(missing.weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(missing.pointSizeF(), 23);
    EXPECT_FALSE(PresetFonts::isKnown("No Such Font 12345"));
    EXPECT_TRUE(PresetFonts::isKnown("DejaVu Sans"));
    EXPECT_TRUE(PresetFonts::isKnown("DejaVuSans-Bold"));
    // A size that is not a number becomes 12 points, while a negative one is raised to 0.5.
    EXPECT_DOUBLE_EQ(PresetFonts::resolved("DejaVu Sans", NAN).pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(PresetFonts::resolved("DejaVu Sans", -4).pointSizeF(), 0.5);

    VisualPreset preset = makePreset();
    preset.typography.titleFont = "No Such Font 12345";
    preset.transitionDuration = NAN;
    preset.colors.background = "not a colour";
    RenderPlan plan = withMedia(overlayPlan());
    // About a million letters with no space, so there is no word boundary to wrap at. The next
    // clip has the opposite case, a caption of nothing but white space.
    plan.clips[1].captionText = Text(std::string(1 << 20, 'a'));
    plan.clips[2].captionText = Text(std::string(100000, ' ') + "\n\n\n");
    plan.introDurationSeconds = NAN;
    plan.outroDurationSeconds = -2;
    // What the odd values look like is left open; the render must finish and leave a file.
    const fs::path ok = render(plan, preset, makeTarget(108, 192), "odd");
    EXPECT_TRUE(fs::exists(ok));

    // Artwork that is not an image, or too large, is refused before rendering.
    const fs::path root = folder_ / "assets";
    fs::create_directories(root / "art");
    std::ofstream(root / "art/logo.png") << "this is text";
    // At 9000 by 10 the image breaks the limit of 8192 a side but has only 90,000 pixels, so the
    // megapixel limit plays no part.
    QImage huge(9000, 10, QImage::Format_RGB32);
    huge.fill(Qt::red);
    huge.save(QString::fromStdString((root / "art/wide.png").string()));
    setenv(presetAssetRootVariable, root.c_str(), 1);
    PresetBranding branding;
    branding.brandName = "B";
    branding.logoAsset = Text("art/logo.png");
    VisualPreset withArt = makePreset(PresetTransition::cut, 0.4, 0, 0, branding);
    // Stays empty if nothing is thrown, and the comparison below then fails.
    std::string message;
    try {
        render(withMedia(overlayPlan()), withArt, makeTarget(108, 192), "art");
    } catch (const PublishingPackError& e) {
        message = e.what();
    }
    EXPECT_EQ(message,
              "Video export failed: The preset artwork art/logo.png is not a PNG or JPEG image of at most "
              "8192 pixels a side and 40 megapixels.");
    withArt.branding->logoAsset = Text("art/wide.png");
    // checkArtwork returns a value when it objects to the artwork. A file that is simply missing,
    // tested next, is no objection.
    EXPECT_TRUE(PresetOverlay::checkArtwork(withArt).has_value());
    withArt.branding->logoAsset = Text("art/missing.png");
    EXPECT_FALSE(PresetOverlay::checkArtwork(withArt).has_value());
    // The refusal has to come before the output file is created.
    EXPECT_FALSE(fs::exists(folder_ / "art.mp4"));
    unsetenv(presetAssetRootVariable);
}

TEST(PresetAssets, LookupRefusalsRootsAndFonts) {
    ensureGui();
    TemporaryFolder env, resources;
    // Refusal covers absolute paths, parent folders, web addresses and backslashes. Two dots
    // inside a plain file name, as in a..b.png, are refused as well.
    for (const char* bad : {"/etc/passwd", "../x.png", "a/../b.png", "a..b.png", "http://x/y.png", "a\\b.png", ""})
        EXPECT_FALSE(PresetAssets::presetImage(std::string(bad))) << bad;
    EXPECT_FALSE(PresetAssets::presetImage(std::nullopt));

    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue = red;
    blue.fill(Qt::blue);
    // The colours tell which folder answered. Both have a.png, red under the preset root and blue
    // under the resource root; b.png exists only in the resources, and c.png is a real image only
    // there.
    fs::create_directories(env / "art");
    fs::create_directories(resources / "art");
    red.save(QString::fromStdString((env / "art/a.png").string()));
    blue.save(QString::fromStdString((resources / "art/a.png").string()));
    blue.save(QString::fromStdString((resources / "art/b.png").string()));
    std::ofstream(env / "art/c.png") << "text";
    blue.save(QString::fromStdString((resources / "art/c.png").string()));
    setenv("OVENQUILL_RESOURCE_ROOT", resources.path().c_str(), 1);
    setenv(presetAssetRootVariable, env.path().c_str(), 1);
    // The preset asset root goes first, and the resource root supplies what it lacks.
    EXPECT_EQ(QColor(PresetAssets::presetImage(std::string("art/a.png"))->pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(PresetAssets::presetImage(std::string("art/b.png"))->pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(QColor(PresetAssets::presetImage(std::string("art/c.png"))->pixel(0, 0)), QColor(Qt::blue))
        << "a text file named like an image is skipped";

    // Project artwork through the package's safe-path rule.
    fs::create_directories(env / "pkg/media");
    red.save(QString::fromStdString((env / "pkg/media/logo.png").string()));
    // A backslash counts as a folder separator here, unlike in presetImage, which refuses it.
    EXPECT_TRUE(PresetAssets::projectImage(std::string("media\\logo.png"), env / "pkg"));
    // This path does lead to an existing image outside the package, so the refusal comes from the
    // path rule and not from a missing file.
    EXPECT_FALSE(PresetAssets::projectImage(std::string("../art/a.png"), env / "pkg"));
    EXPECT_FALSE(PresetAssets::projectImage(std::string("media/logo.png"), std::nullopt));

    // A font known only as a file in a Fonts folder, with an upper-case extension.
    const fs::path decker = "/usr/share/directfb-1.7.7/decker.ttf";
    // On a machine without this font file the whole block is skipped and the test can still pass.
    if (fs::exists(decker)) {
        fs::create_directories(env / "Fonts");
        fs::copy_file(decker, env / "Fonts/Decker.TTF");
        std::ofstream(env / "Fonts/notes.txt") << "not a font";
        // Checked before registering, so that the later success can only come from
        // registerPresetFonts. That call has to happen while the asset root variable is still set.
        EXPECT_FALSE(PresetFonts::isKnown("Decker")) << "not installed on this machine";
        PresetAssets::registerPresetFonts();
        EXPECT_TRUE(PresetFonts::isKnown("Decker"));
        EXPECT_EQ(PresetFonts::resolved("Decker", 20).family(), QString("Decker"));
    }
    unsetenv(presetAssetRootVariable);
    unsetenv("OVENQUILL_RESOURCE_ROOT");
}

}  // namespace
}  // namespace ovenquill
