// The overlays of the included presets drawn over plain footage: colours and
// text where the layers are, untouched footage elsewhere, captions and slides
// at their times. Writes a few frames to screenshots/ for review.

#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillPresets/HexColor.h"
#include "OvenquillPresets/PresetValidation.h"

#include <gtest/gtest.h>

namespace ovenquill {
namespace {

using namespace testing;

const QColor footageColour(40, 140, 60);

// Each call starts from fresh footage, so frames taken at different times never build up on one
// another.
QImage frameAt(const PresetLayerOverlay& overlay, QSize size, double t) {
    QImage frame = footage(size, footageColour);
    overlay.paint(frame, t, VideoAspect::vertical9x16);
    return frame;
}

QColor hexColour(const Text& t) {
    HexColor c = HexColor::readOrBlack(t.str());
    return QColor(c.red, c.green, c.blue);
}

// Counts pixels in a rectangle that differ from `colour` by more than the tolerance.
int differing(const QImage& image, const QRect& area, QColor colour, int tolerance = 40) {
    // QRect's bottom() and right() are inclusive, hence <=. A rectangle of width w and height h
    // visits exactly w * h pixels, which the whole-frame checks below rely on; an empty one counts
    // 0.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

std::string aspectName(VideoAspect aspect) {
    std::string s(enumString(aspect));
    // A colon is awkward in file names, so "9:16" becomes "9x16". The string must contain one:
    // otherwise find returns npos and the index is out of range.
    s[s.find(':')] = 'x';
    return s;
}

TEST(PresetOverlayPictures, IncludedPresetsOverFootageInEveryAspect) {
    ensureGui();
    const RenderPlan plan = overlayPlan();
    for (const VisualPreset& preset : includedPresets()) {
        for (VideoAspect aspect : enumCases<VideoAspect>()) {
            const PixelSize px = pixelSize(aspect);
            // Half of each side leaves a quarter of the pixels to paint and compare. The overlay,
            // the layout and the test rectangles must all use this same size.
            const QSize size(px.width / 2, px.height / 2);
            SCOPED_TRACE(preset.name.str() + " " + aspectName(aspect));
            PresetLayerOverlay overlay(size,
                                       PresetOverlay::applyPresetOverlay(preset, plan, QSizeF(size), std::nullopt));
            const double F = PresetRenderLayout::footerHeight(preset, size.height());
            // Leaves a few unchecked rows around the band's edge, where a fractional height may
            // blend both colours. With a height of 960 and F = 300.5, bandTop is ceil(659.5) + 1 =
            // 661: the picture covers rows 0 to 657, the band 661 to 959, and rows 658 to 660 are
            // skipped.
            const int bandTop = static_cast<int>(std::ceil(size.height() - F)) + 1;
            QRect picture(0, 0, size.width(), bandTop - 3);
            QRect band(0, bandTop, size.width(), size.height() - bandTop);
            QColor sceneColour = hexColour(preset.colors.background);
            if (preset.creativeLayout) {
                // The footage shows through the method scene's video area.
                const DesignScene method = *CreativePresetRenderer::scene(preset, SceneRole::method);
                // toAlignedRect rounds outwards to whole pixels, so the 12 pixel inset is what
                // keeps the area's edges out of the untouched-footage check.
                picture =
                    CreativePresetRenderer::videoRect(method, QSizeF(size)).toAlignedRect().adjusted(12, 12, -12, -12);
                // Starts 8 rows below the video area's aligned edge, as the picture was already
                // inset by 12, and runs to the last row. With picture.bottom() at 599 and a height
                // of 960, it covers 341 rows, 619 to 959.
                band = QRect(0, picture.bottom() + 20, size.width(), size.height() - picture.bottom() - 20);
                sceneColour = hexColour(CreativePresetRenderer::adapted(method, QSizeF(size)).background);
            }

            // Intro slide: the whole frame is the slide, in the slide's colour
            // (a creator scene's once its entrance has settled).
            const double introTime = preset.creativeLayout ? 1.45 : 0.2;
            QImage intro = frameAt(overlay, size, introTime);
            // Every pixel must differ from the footage. The tolerance is 8 instead of the default
            // 40 so that a slide colour fairly close to the footage green still counts as
            // different.
            EXPECT_EQ(differing(intro, QRect(0, 0, size.width(), size.height()), footageColour, 8),
                      size.width() * size.height())
                << "no footage shows through the slide";
            // The background is sampled from the frame itself, near the top centre, so the check
            // needs no known slide colour and also works for creative layouts. That pixel must be
            // free of text.
            EXPECT_GT(differing(intro, QRect(0, 0, size.width(), size.height()), intro.pixelColor(size.width() / 2, 2)),
                      100)
                << "slide text";
            if (!preset.creativeLayout) {
                EXPECT_TRUE(near(intro.pixelColor(4, 4), sceneColour, 24)) << describe(intro.pixelColor(4, 4));
            }

            // A method caption: footage untouched in the picture, the caption's
            // ink beside it.
            QImage method = frameAt(overlay, size, 4.0);
            // Here the low tolerance makes the check strict: a single pixel shifted by more than 8
            // fails it.
            EXPECT_EQ(differing(method, picture, footageColour, 8), 0);
            if (!preset.creativeLayout) {
                EXPECT_TRUE(near(method.pixelColor(2, size.height() - 2), sceneColour, 24));
            }
            // Ink is whatever stands out from the band's own bottom left pixel, so that corner has
            // to be plain background.
            EXPECT_GT(differing(method, band, method.pixelColor(2, size.height() - 2)), 50) << "caption ink";

            // Outro slide.
            QImage outro = frameAt(overlay, size, 1.5 + 7 + 1.0);
            EXPECT_EQ(differing(outro, QRect(0, 0, size.width(), size.height()), footageColour, 8),
                      size.width() * size.height());
            if (!preset.creativeLayout) {
                EXPECT_TRUE(near(outro.pixelColor(4, 4), sceneColour, 24));
            }

            // Keeps the part of the id after its last dot, so "a.b.c" gives "c". Without a dot,
            // npos + 1 wraps to 0 and the whole id is kept.
            const std::string name =
                "overlay-" + preset.id.str().substr(preset.id.str().rfind('.') + 1) + "-" + aspectName(aspect);
            saveScreenshot(intro, name + "-intro");
            saveScreenshot(frameAt(overlay, size, 2.5), name + "-ingredients");
            saveScreenshot(method, name + "-method");
            saveScreenshot(outro, name + "-outro");
        }
    }
}

TEST(PresetOverlayPictures, SignatureLookWithMedallionsGridAndSlides) {
    ensureGui();
    const RenderPlan plan = overlayPlan();
    const VisualPreset sig = signaturePreset();
    for (VideoAspect aspect : {VideoAspect::vertical9x16, VideoAspect::landscape16x9}) {
        const PixelSize px = pixelSize(aspect);
        const QSize size(px.width / 2, px.height / 2);
        PresetLayerOverlay overlay(size, PresetOverlay::applyPresetOverlay(sig, plan, QSizeF(size), std::nullopt));
        const double F = PresetRenderLayout::footerHeight(sig, size.height());
        const QImage ingredients = frameAt(overlay, size, 2.5);
        const QImage method = frameAt(overlay, size, 4.5);
        // The band is black, with the grid or the caption in it; the picture above is untouched.
        EXPECT_EQ(QColor(method.pixel(size.width() - 3, size.height() - 3)), QColor(Qt::black));
        // Stops 8 rows short of the band so that its edge is not compared. With a height of 960
        // and F = 300.5, that is 659 - 8 = 651 rows, 0 to 650.
        EXPECT_EQ(
            differing(method, QRect(0, 0, size.width(), static_cast<int>(size.height() - F) - 8), footageColour, 8), 0);
        // Searches only the right half of the band, so ink on the left alone cannot satisfy it.
        // Footage green would also count as differing from black, so the rectangle has to stay
        // within the band.
        EXPECT_GT(differing(ingredients,
                            QRect(size.width() / 2, static_cast<int>(size.height() - F), size.width() / 2 - 1,
                                  static_cast<int>(F) - 1),
                            QColor(Qt::black)),
                  50);
        const std::string name = "overlay-signature-" + aspectName(aspect);
        // The intro frame is only saved here; the checks above cover the ingredients and method
        // frames.
        saveScreenshot(frameAt(overlay, size, 0.5), name + "-intro");
        saveScreenshot(ingredients, name + "-ingredients");
        saveScreenshot(method, name + "-method");
    }
}

}  // namespace
}  // namespace ovenquill
