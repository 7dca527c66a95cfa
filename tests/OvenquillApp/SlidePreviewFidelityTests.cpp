// The slide preview shows what the video opens with: the still of a preview
// equals the first frame of a rendered video within the encoder's tolerance.

#include "OvenquillApp/StyleViewTestSupport.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/VideoRenderer.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

namespace ovenquill {
namespace {

// Half a second of mid-grey footage.
void writeGreyTake(const std::filesystem::path& file) {
    // Neither the package nor its media folder exists yet, so the whole chain is created before
    // the encoder is given the path.
    std::filesystem::create_directories(file.parent_path());
    Mp4EncoderSettings settings;
    settings.width = 320;
    settings.height = 180;
    settings.audio = false;
    Mp4Encoder encoder(file, settings);
    for (int n = 0; n < 15; ++n) {
        ffmpeg::FramePtr frame = encoder.makeVideoFrame();
        for (int plane = 0; plane < 3; ++plane) {
            // The chroma planes have half the rows of the luma plane: 180 rows for plane 0, 90
            // each for planes 1 and 2. The value 128 is mid brightness in the first and no colour
            // in the other two.
            int rows = plane == 0 ? settings.height : settings.height / 2;
            for (int y = 0; y < rows; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, frame->linesize[plane]);
        }
        frame->pts = n;
        encoder.writeVideo(frame.get());
    }
    encoder.finish();
}

// Shrinks 1920 × 1080 to 192 × 108, so one pixel stands for a 10 × 10 block. Both pictures go
// through the same format and the same smoothing, which leaves only real differences between them.
QImage reduced(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(192, 108, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST_F(StyleViewTest, PreviewStillEqualsTheFirstFrameOfTheRenderedIntro) {
    TestFolder folder;
    const std::filesystem::path package = folder.path() / "Dal.ovenquill";
    writeGreyTake(package / "media" / "originals" / "take-001.mp4");

    auto presets = StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()).presets;
    ASSERT_FALSE(presets.empty());
    const VisualPreset& preset = presets.front();

    RenderPlan plan;
    RenderClip clip;
    clip.id = Uuid::random();
    clip.shotID = Uuid::random();
    clip.takeID = Uuid::random();
    // Must name the file written above, relative to the package folder. The trim of 0 to 0.5
    // seconds covers that footage.
    clip.relativeMediaPath = Text("media/originals/take-001.mp4");
    clip.trimIn = MediaTime::fromSeconds(0);
    clip.trimOut = MediaTime::fromSeconds(0.5);
    clip.title = Text("Temper the spices");
    clip.captionText = Text("Temper the spices");
    plan.clips = {clip};
    plan.introTitle = Text("WEEKNIGHT DAL");
    plan.introSubtitle = Text("Ready in thirty minutes");
    plan.outroTitle = Text("brasswick.example");
    plan.introDurationSeconds = 1.0;
    BrandedSlideDesign design;
    // Red 0x20 and blue 0x60 are looked for again in the last two checks, so change them together.
    design.backgroundHex = Text("#204060");
    design.titleScale = 1.2;
    design.contentOffsetY = 0.1;
    plan.introDesign = design;
    RenderTarget target{VideoAspect::landscape16x9, 1920, 1080, 8'000'000};
    plan.targets = {target};

    const std::filesystem::path video = folder.path() / "video.mp4";
    RenderOptions options;
    options.scenes = PresetOverlay::sceneHooks();
    AspectVideoRenderer::render(plan, target, preset, package, video, options);

    VideoFrameReader reader(video, "video");
    ffmpeg::SharedFrame first = reader.frameAt(0);
    ASSERT_TRUE(first);
    QImage frame;
    FrameConverter converter;
    converter.toImage(*first, frame);
    ASSERT_EQ(frame.size(), QSize(1920, 1080));

    BrandedSlidePreview preview(media);
    preview.setSlide(plan, preset, BrandedSlideKind::intro, VideoAspect::landscape16x9, package);
    // The still is not ready when setSlide returns, so the test waits for it before reading its
    // size or pixels.
    ASSERT_TRUE(waitForStill(&preview));
    ASSERT_EQ(preview.still().size(), QSize(1920, 1080));

    // Compared block by block (10 × 10 pixels): colour, layout and text
    // placement, not the encoder's noise.
    const QImage a = reduced(frame), b = reduced(preview.still());
    double total = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A block's difference is that of its worst channel. For (32, 64, 96) against (35, 60,
            // 96) the channels differ by 3, 4 and 0, so d is 4.
            int d =
                std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
            total += d;
            worst = std::max(worst, d);
        }
    }
    const double mean = total / (a.width() * a.height());
    // The two limits catch different faults. The mean over 20,736 blocks rises when the whole
    // picture shifts in colour, while the worst block rises when a piece of text is missing or
    // misplaced, which the mean could hide.
    EXPECT_LT(mean, 4.0);
    EXPECT_LT(worst, 60);
    // The applied background colour is what both show.
    EXPECT_LE(std::abs(a.pixelColor(5, 5).red() - 0x20), 6);
    // Blue may lie between 90 and 102. Block (5, 5) covers source pixels 50 to 59 both ways, near
    // the top left corner.
    EXPECT_LE(std::abs(a.pixelColor(5, 5).blue() - 0x60), 6);
}

}  // namespace
}  // namespace ovenquill
