// Preset artwork as renders use it: one decode per file for every slot and
// format, at the size it is drawn at, within one budget; pictures that look
// as they did when every layer held the file at its own size; and the PNG
// reader that averages a large picture down row by row.

#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetAssets.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillExport/ScaledImageReader.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <png.h>

#include <QImageWriter>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <thread>
#include <tuple>

namespace ovenquill {
namespace {

using namespace testing;
namespace fs = std::filesystem;

using PixelFunction = std::function<QRgb(int x, int y)>;  // unpremultiplied ARGB

// Writes an 8-bit RGBA PNG row by row (a large picture never in memory).
void writePng(const fs::path& file, int width, int height, const PixelFunction& pixel, bool interlaced = false) {
    fs::create_directories(file.parent_path());
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto fillRow = [&](std::vector<png_byte>& row, int y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixel(x, y);
            row[4 * x] = static_cast<png_byte>(qRed(p));
            row[4 * x + 1] = static_cast<png_byte>(qGreen(p));
            row[4 * x + 2] = static_cast<png_byte>(qBlue(p));
            row[4 * x + 3] = static_cast<png_byte>(qAlpha(p));
        }
    };
    if (interlaced) {
        std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width * 4));
        std::vector<png_bytep> pointers;
        for (int y = 0; y < height; ++y) {
            fillRow(rows[y], y);
            pointers.push_back(rows[y].data());
        }
        png_write_image(png, pointers.data());
    } else {
        std::vector<png_byte> row(width * 4);
        for (int y = 0; y < height; ++y) {
            fillRow(row, y);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// Smooth colour across the picture with a soft round spot: what averaging
// and bilinear sampling agree on.
QRgb smooth(int x, int y, int width, int height) {
    const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
    const double d = std::hypot(u - 0.4, v - 0.6);
    const double spot = std::clamp(1.5 - d * 5, 0.0, 1.0);
    return qRgba(static_cast<int>(40 + 180 * u), static_cast<int>(60 + 150 * v * (1 - spot)),
                 static_cast<int>(200 * spot + 30), static_cast<int>(150 + 105 * std::max(u, spot)));
}

PixelFunction smoothOf(int width, int height) {
    return [=](int x, int y) { return smooth(x, y, width, height); };
}

QImage premultiplied(int width, int height, const PixelFunction& pixel) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, pixel(x, y));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Difference {
    double mean = 0;  // per channel, 0…255
    int largest = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const uint8_t*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const uint8_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width() * 4; ++x) {
            const int e = std::abs(int(p[x]) - int(q[x]));
            sum += e;
            d.largest = std::max(d.largest, e);
        }
    }
    d.mean = sum / (4.0 * a.width() * a.height());
    return d;
}

std::vector<std::uint8_t> fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A creator layout whose every scene shows `pictures` (asset key, bytes,
// resizing) as image layers, in that order, below the scene's own text.
VisualPreset layoutShowing(const std::vector<std::tuple<Uuid, std::vector<std::uint8_t>, std::string>>& pictures) {
    VisualPreset preset = fullFramePreset();
    CreativePresetDocument& layout = *preset.creativeLayout;
    layout.embeddedAssets = EmbeddedAssetMap();
    for (const auto& [id, bytes, resizing] : pictures) {
        (*layout.embeddedAssets)[id.toString()] = bytes;
        for (DesignScene& scene : layout.scenes) {
            DesignLayer layer(Text("Picture"), LayerKind::image, Text(""));
            layer.assetID = id;
            layer.imageResizing = Text(resizing);
            scene.layers.insert(scene.layers.begin(), layer);
        }
    }
    return preset;
}

// A pixel as stored (premultiplied).
QRgb raw(const QImage& image, int x, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]; }

QImage paintLayer(const OverlayLayer& layer, QSize size) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    layer.paint(painter, 0);
    return canvas;
}

// A shadowed picture as layers drew it when they held the picture at its
// own size: its silhouette blurred at that size, then drawn with the
// picture into `target`.
QImage shadowedAsBefore(const QImage& picture, const QRectF& target, double radius, QColor colour, QSize canvas) {
    const int pad = static_cast<int>(std::ceil(radius * 2));
    QImage padded = raster::makeImage(picture.width() + 2 * pad, picture.height() + 2 * pad);
    {
        QPainter q(&padded);
        q.drawImage(QPointF(pad, pad), picture);
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.fillRect(padded.rect(), colour);
    }
    raster::gaussianBlur(padded, radius / 2);
    const double kx = target.width() / picture.width(), ky = target.height() / picture.height();
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(QRectF(target.left() - pad * kx, target.top() - pad * ky, padded.width() * kx, padded.height() * ky),
                padded);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
    return out;
}

class PresetArtwork : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGui();
        setenv(presetAssetRootVariable, folder_.path().c_str(), 1);
    }
    void TearDown() override { unsetenv(presetAssetRootVariable); }

    TemporaryFolder folder_;
};

// The six branding slots all naming one file.
PresetBranding everySlot(const std::string& path) {
    PresetBranding b;
    b.brandName = "Brand";
    for (auto* slot : {&b.logoAsset, &b.splashBackgroundAsset, &b.frameOverlayAsset, &b.ornamentalDividerAsset,
                       &b.stepMedallionAsset, &b.lowerThirdPanelAsset})
        *slot = Text(path);
    return b;
}

TEST_F(PresetArtwork, OnePictureInEverySlotOfEveryFormatIsDecodedOnceAtItsLargestDrawnSize) {
    constexpr int W = 8000, H = 5000;
    writePng(folder_ / "art/big.png", W, H, [](int x, int y) { return qRgba(x / 32, y / 20, 90, 255); });
    const RenderPlan plan = overlayPlan();
    const RenderTarget targets[] = {
        makeTarget(1080, 1920, VideoAspect::vertical9x16), makeTarget(1080, 1350, VideoAspect::portrait4x5),
        makeTarget(1080, 1080, VideoAspect::square1x1), makeTarget(1920, 1080, VideoAspect::landscape16x9)};
    for (const bool signature : {false, true}) {
        SCOPED_TRACE(signature ? "signature preset" : "other preset");
        VisualPreset preset = signature ? signaturePreset() : makePreset();
        preset.branding = everySlot("art/big.png");
        auto artwork = std::make_shared<ArtworkStore>();
        const PresetSceneHooks hooks = PresetOverlay::sceneHooks(artwork);
        std::vector<std::unique_ptr<FrameOverlay>> overlays;
        for (const RenderTarget& target : targets) overlays.push_back(hooks.makeOverlay(plan, target, preset, {}));
        EXPECT_EQ(artwork->decodeCount(), 0) << "nothing is decoded before a frame is drawn";

        // The intro and a caption of every format, from several composing
        // threads at once.
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < overlays.size(); ++i)
            threads.emplace_back([&, i] {
                auto& overlay = dynamic_cast<PresetLayerOverlay&>(*overlays[i]);
                for (double t : {0.5, 4.0}) overlay.picture(t);
            });
        for (auto& t : threads) t.join();
        saveScreenshot(dynamic_cast<PresetLayerOverlay&>(*overlays.front()).picture(0.5),
                       signature ? "preset-artwork-signature-intro-9x16" : "preset-artwork-intro-9x16");

        EXPECT_EQ(artwork->decodeCount(), 1);
        // The largest uses, both in 9:16: across, the slide's background
        // filling the frame (0.384 of the picture); down, the frame's side
        // pieces, which stretch a fifth of the picture's height over 679
        // pixels (0.617 of it).
        EXPECT_NEAR(static_cast<double>(artwork->decodedBytes()), 0.384 * W * (0.6175 * H) * 4, 3072.0 * 8 * 4);
        EXPECT_LT(artwork->decodedBytes(), artwork->budget());
    }
}

TEST_F(PresetArtwork, PicturesBeyondTheBudgetAreDecodedSmallerAlikeAndStillDrawn) {
    writePng(folder_ / "art/a.png", 1000, 1000, smoothOf(1000, 1000));
    writePng(folder_ / "art/b.png", 1000, 500, smoothOf(1000, 500));
    ArtworkStore artwork(1'000'000);
    auto a = artwork.presetPicture(std::string("art/a.png"));
    auto b = artwork.presetPicture(std::string("art/b.png"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(artwork.presetPicture(std::string("art/a.png")), a) << "one picture per file";
    a->drawnAt(1, 1);
    b->drawnAt(2, 2);  // drawn larger than it is: decoded at its own size at most
    const QImage& one = *a->image();
    const QImage& two = *b->image();
    // 4 MB and 2 MB asked for: both shrink by √(1 / 6).
    EXPECT_NEAR(one.width(), 1000 / std::sqrt(6.0), 1.5);
    EXPECT_NEAR(two.width(), 1000 / std::sqrt(6.0), 1.5);
    EXPECT_NEAR(two.height(), 500 / std::sqrt(6.0), 1.5);
    EXPECT_LE(artwork.decodedBytes(), 1'000'000u);
    EXPECT_EQ(artwork.decodeCount(), 2);
    EXPECT_EQ(a->image(), a->image()) << "the same picture for every caller";

    // Laid out at its own size, drawn from the smaller one.
    auto layer = OverlayLayer::make(QRectF(0, 0, 400, 400));
    layer->contents = artworkContents(a, QSizeF(400, 400), ContentsGravity::aspect);
    const QImage drawn = paintLayer(*layer, QSize(400, 400));
    EXPECT_GT(qAlpha(drawn.pixel(399, 200)), 0) << "the picture fills the layer";
}

// Every way a layer draws artwork, from a picture held at its own size (as
// before) and from the store's: the same where the picture is drawn larger
// or at its size, within a small tolerance where it is drawn smaller.
TEST_F(PresetArtwork, PicturesDrawnAtOrBelowTheirSizeLookAsBefore) {
    struct Case {
        const char* name;
        QSize picture;
        QRectF frame;
        ContentsGravity gravity;
        QRectF part;
        bool shadow;
        bool exact;               // drawn at or above the picture's size
        bool usedLarger = false;  // also drawn at its own size elsewhere
    };
    const Case cases[] = {
        {"larger, kept in proportion",
         {120, 80},
         {10, 20, 300, 240},
         ContentsGravity::aspect,
         {0, 0, 1, 1},
         false,
         true},
        {"at its size", {300, 200}, {0, 0, 300, 200}, ContentsGravity::resize, {0, 0, 1, 1}, false, true},
        {"larger, filling", {100, 160}, {0, 0, 360, 240}, ContentsGravity::aspectFill, {0, 0, 1, 1}, false, true},
        {"smaller, kept in proportion",
         {1600, 1000},
         {20, 10, 320, 260},
         ContentsGravity::aspect,
         {0, 0, 1, 1},
         false,
         false},
        {"smaller, filling", {1400, 2100}, {0, 0, 360, 240}, ContentsGravity::aspectFill, {0, 0, 1, 1}, false, false},
        {"smaller, a stretched part",
         {1500, 900},
         {5, 5, 150, 300},
         ContentsGravity::resize,
         {0.1, 0.2, 0.35, 0.19},
         false,
         false},
        {"smaller, with a shadow", {1200, 800}, {40, 40, 240, 160}, ContentsGravity::aspect, {0, 0, 1, 1}, true, false},
        {"smaller, with a shadow, held larger for another use",
         {1200, 800},
         {40, 40, 240, 160},
         ContentsGravity::aspect,
         {0, 0, 1, 1},
         true,
         false,
         true},
    };
    const QSize canvas(360, 320);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            std::string("art/") + std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) + ".png";
        const PixelFunction pixel = smoothOf(c.picture.width(), c.picture.height());
        writePng(folder_ / path, c.picture.width(), c.picture.height(), pixel);
        const QColor shadow = QColor::fromRgbF(0, 0, 0, 0.45f);
        auto make = [&](std::shared_ptr<LazyPicture> contents) {
            auto layer = OverlayLayer::make(c.frame);
            layer->contents = std::move(contents);
            layer->gravity = c.gravity;
            layer->contentsRect = c.part;
            if (c.shadow) {
                layer->shadowColour = shadow;
                layer->shadowRadius = 6;
            }
            return layer;
        };
        const QImage whole = *PresetAssets::presetImage(path);
        // Shadowed cases fit their frames exactly.
        const QImage before = c.shadow ? shadowedAsBefore(whole, c.frame, 6, shadow, canvas)
                                       : paintLayer(*make(std::make_shared<LazyPicture>(whole)), canvas);
        ArtworkStore artwork;
        auto picture = artwork.presetPicture(path);
        ASSERT_TRUE(picture);
        if (c.usedLarger) picture->drawnAt(1, 1);
        const QImage now = paintLayer(*make(artworkContents(picture, c.frame.size(), c.gravity, c.part)), canvas);
        const Difference d = difference(before, now);
        if (c.exact) {
            EXPECT_EQ(picture->image()->size(), c.picture);
            EXPECT_EQ(d.largest, 0);
        } else {
            EXPECT_EQ(picture->image()->width() < c.picture.width(), !c.usedLarger);
            EXPECT_LT(d.mean, 0.25);
            // Where a shadow shows through, a little more: the enlarged
            // shadow was drawn from whole blurred pixels.
            EXPECT_LE(d.largest, c.shadow ? 16 : 3);
        }
    }
}

TEST_F(PresetArtwork, ChecksAndLookupsReadLargeFilesWithoutHoldingThem) {
    // A damaged PNG under the first root: refused by the check, and the
    // lookup takes the next root's copy; its header alone gives its size.
    writePng(folder_ / "good/art/x.png", 300, 200, smoothOf(300, 200));
    fs::create_directories(folder_ / "bad/art");
    {
        std::ifstream in(folder_ / "good/art/x.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        bytes.resize(bytes.size() * 2 / 3);  // cut off inside the picture data
        std::ofstream(folder_ / "bad/art/x.png", std::ios::binary) << bytes;
    }
    EXPECT_EQ(PresetAssets::imageSize(folder_ / "bad/art/x.png"), QSize(300, 200));
    EXPECT_FALSE(PresetAssets::decodes(folder_ / "bad/art/x.png"));
    EXPECT_TRUE(PresetAssets::decodes(folder_ / "good/art/x.png"));
    setenv(presetAssetRootVariable, (folder_ / "bad").c_str(), 1);
    EXPECT_TRUE(PresetAssets::checkArtwork({"art/x.png"}).has_value());
    setenv("OVENQUILL_RESOURCE_ROOT", (folder_ / "good").c_str(), 1);
    ArtworkStore artwork;
    auto picture = artwork.presetPicture(std::string("art/x.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image()->size(), QSize(300, 200));
    EXPECT_EQ(PresetAssets::presetImage(std::string("art/x.png"))->size(), QSize(300, 200));
    unsetenv("OVENQUILL_RESOURCE_ROOT");
}

// Image layers of a creator layout take their pictures from the render's
// store: each decoded once for every scene, page and format, at the largest
// size a layer draws it at.
TEST_F(PresetArtwork, CreatorLayoutPicturesAreDecodedOnceForEveryScenePageAndFormatAtTheirDrawnSize) {
    // Quarters of four colours, so that what a layer shows can be told.
    const QRgb quarters[4] = {qRgba(200, 40, 40, 255), qRgba(40, 200, 40, 255), qRgba(40, 40, 200, 255),
                              qRgba(220, 220, 40, 255)};
    writePng(folder_ / "cover.png", 2400, 1600,
             [&](int x, int y) { return quarters[(x >= 1200 ? 1 : 0) + (y >= 800 ? 2 : 0)]; });
    writePng(folder_ / "frame.png", 900, 900, smoothOf(900, 900));
    const Uuid cover = Uuid::random(), frame = Uuid::random();
    const VisualPreset preset = layoutShowing(
        {{cover, fileBytes(folder_ / "cover.png"), "cover"}, {frame, fileBytes(folder_ / "frame.png"), "nineSlice"}});
    const RenderPlan plan = overlayPlan();
    const RenderTarget targets[] = {
        makeTarget(1080, 1920, VideoAspect::vertical9x16), makeTarget(1080, 1350, VideoAspect::portrait4x5),
        makeTarget(1080, 1080, VideoAspect::square1x1), makeTarget(1920, 1080, VideoAspect::landscape16x9)};
    auto artwork = std::make_shared<ArtworkStore>();
    const PresetSceneHooks hooks = PresetOverlay::sceneHooks(artwork);
    std::vector<std::unique_ptr<FrameOverlay>> overlays;
    for (const RenderTarget& target : targets) overlays.push_back(hooks.makeOverlay(plan, target, preset, {}));
    EXPECT_EQ(artwork->decodeCount(), 0) << "nothing is decoded before a frame is drawn";

    // The opening, a step and the closing of every format, from several
    // composing threads at once.
    std::vector<QImage> opening(overlays.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < overlays.size(); ++i)
        threads.emplace_back([&, i] {
            auto& overlay = dynamic_cast<PresetLayerOverlay&>(*overlays[i]);
            opening[i] = overlay.picture(0.5);
            for (double t : {4.0, 9.0}) overlay.picture(t);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(artwork->decodeCount(), 2);

    // The widest use of the covering picture is in 16:9, its layer 1536 ×
    // 216: 0.64 of it. The frame's middle pieces (0.4 of it) stretch across
    // 1536 − 2 × 34.56 pixels in 16:9 (4.07 its own: its own width) and
    // down 384 − 2 × 61.44 in 9:16 (0.725 of it).
    LayoutPictures pictures = artwork->embeddedPictures(*preset.creativeLayout, preset.creativeLayout->scenes.front());
    EXPECT_EQ(pictures[cover.toString()]->image()->size(), QSize(1536, 1024));
    EXPECT_EQ(pictures[frame.toString()]->image()->size(), QSize(900, 653));
    EXPECT_EQ(artwork->decodedBytes(), (1536u * 1024 + 900u * 653) * 4);

    // The covering picture's quarters where the layer shows them (the frame
    // is drawn over it, hollow in the middle): 9:16's layer is 864 × 384
    // about the centre.
    const QImage& tall = opening.front();
    saveScreenshot(tall, "creator-layout-pictures-opening-9x16");
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    EXPECT_TRUE(near(tall.pixel(540 - 400, 960 - 150), quarters[0]));
    EXPECT_TRUE(near(tall.pixel(540 + 400, 960 + 150), quarters[3]));
}

// Artwork a creator layout carries is held to the limits layouts are checked
// against, and a damaged one is refused, before any frame is drawn.
TEST_F(PresetArtwork, CreatorLayoutPicturesBeyondTheLayoutLimitsOrDamagedAreRefused) {
    // 4480 × 4480 is 20,070,400 pixels: within the limits of preset files,
    // beyond those of layouts.
    writePng(folder_ / "large.png", 4480, 4480, [](int, int) { return qRgba(10, 20, 30, 255); });
    writePng(folder_ / "small.png", 64, 48, smoothOf(64, 48));
    std::vector<std::uint8_t> damaged = fileBytes(folder_ / "small.png");
    damaged.resize(damaged.size() * 2 / 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool refused;
    };
    const Case cases[] = {{"over 20 megapixels", fileBytes(folder_ / "large.png"), true},
                          {"cut short", damaged, true},
                          {"within the limits", fileBytes(folder_ / "small.png"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid id = Uuid::random();
        const VisualPreset preset = layoutShowing({{id, c.bytes, "contain"}});
        const auto problem = PresetOverlay::checkArtwork(preset);
        EXPECT_EQ(problem.has_value(), c.refused);
        if (problem) {
            EXPECT_EQ(*problem, "The artwork " + id.toString() +
                                    " of the creator layout is not a PNG or JPEG image of at most 8192 pixels a side "
                                    "and 20 megapixels.");
        }
        // A still shows nothing for a refused picture.
        const DesignScene& scene = preset.creativeLayout->scenes.front();
        const QImage still = CreativePresetRenderer::image(scene, {}, QSizeF(200, 200), 0, 100, std::nullopt,
                                                           *preset.creativeLayout, scene.layers.front().id);
        EXPECT_EQ(qAlpha(still.pixel(100, 100)) > 0, !c.refused && c.name != std::string("cut short"));
    }
}

// A render's pages let go of the layout's pictures once the frames are past
// the last scene that shows them, and a picture asked for again is read again
// at the same size; a store that copied the bytes keeps its pictures.
TEST_F(PresetArtwork, CreatorLayoutPicturesAreLetGoAfterTheirLastSceneAndReadAgainIfAsked) {
    writePng(folder_ / "opening.png", 1200, 900, smoothOf(1200, 900));
    writePng(folder_ / "closing.png", 900, 1200, smoothOf(900, 1200));
    const Uuid opening = Uuid::random(), closing = Uuid::random();
    VisualPreset preset = layoutShowing({{opening, fileBytes(folder_ / "opening.png"), "cover"},
                                         {closing, fileBytes(folder_ / "closing.png"), "cover"}});
    // The opening picture in the opening scene alone, the closing one in the
    // closing scene alone.
    for (DesignScene& scene : preset.creativeLayout->scenes)
        std::erase_if(scene.layers, [&](const DesignLayer& layer) {
            return (layer.assetID == opening && scene.role != SceneRole::opening) ||
                   (layer.assetID == closing && scene.role != SceneRole::closing);
        });
    // Intro 0-1.5 s, ingredients and steps 1.5-8.5 s, outro 8.5-10.5 s.
    const RenderPlan plan = overlayPlan();
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "reading the layout in place" : "reading copies");
        auto artwork = std::make_shared<ArtworkStore>();
        if (inPlace) artwork->readLayoutsInPlace();
        const PresetSceneHooks hooks = PresetOverlay::sceneHooks(artwork);
        const auto made = hooks.makeOverlay(plan, makeTarget(540, 960), preset, {});
        const auto& overlay = dynamic_cast<const PresetLayerOverlay&>(*made);

        const QImage first = overlay.picture(0.5);
        EXPECT_EQ(artwork->decodeCount(), 1);
        const std::size_t openingBytes = artwork->heldBytes();
        EXPECT_GT(openingBytes, 0u);
        overlay.picture(4.0);
        EXPECT_EQ(artwork->heldBytes(), inPlace ? 0u : openingBytes) << "a step shows neither picture";
        overlay.picture(9.0);
        EXPECT_EQ(artwork->decodeCount(), 2);

        const QImage again = overlay.picture(0.5);
        EXPECT_EQ(artwork->decodeCount(), inPlace ? 3 : 2);
        EXPECT_TRUE(again == first) << "the opening is drawn as it was";
    }
}

// What a read holds besides its picture counts in the budget: an
// interlaced PNG's sums shrink it, and a progressive JPEG's coefficients
// are set aside from the room the others share.
TEST_F(PresetArtwork, ReadsThatHoldMoreThanThePictureAreCountedInTheBudget) {
    writePng(folder_ / "interlaced.png", 1000, 1000, smoothOf(1000, 1000), true);
    writePng(folder_ / "plain.png", 1000, 1000, smoothOf(1000, 1000));
    {
        ArtworkStore artwork(1'000'000);
        auto picture = artwork.projectPicture(std::string("interlaced.png"), folder_.path());
        ASSERT_TRUE(picture);
        picture->drawnAt(1, 1);
        const QImage& image = *picture->image();
        // The picture and its sums (16 bytes a pixel) together within 1 MB.
        EXPECT_LE(static_cast<std::size_t>(image.width()) * image.height() * (4 + 16), 1'000'000u);
        EXPECT_GE(image.width(), 220);
    }
    const QImage photo = premultiplied(1000, 800, smoothOf(1000, 800)).convertToFormat(QImage::Format_RGB32);
    for (const bool progressive : {true, false}) {
        SCOPED_TRACE(progressive ? "progressive JPEG" : "baseline JPEG");
        const fs::path file = folder_ / (progressive ? "progressive.jpg" : "baseline.jpg");
        QImageWriter writer(QString::fromStdString(file.string()), "jpeg");
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(photo));
        const std::size_t working = PresetAssets::workingBytes(file);
        // 64 coefficients of 2 bytes for every 8 × 8 block: 125 × 100 of
        // luma and 63 × 50 of each half-size colour component.
        EXPECT_EQ(working, progressive ? (125u * 100 + 2 * 63 * 50) * 64 * 2 : 0u);
        ArtworkStore artwork(6'000'000);
        auto jpeg = artwork.projectPicture(file.filename().string(), folder_.path());
        auto png = artwork.projectPicture(std::string("plain.png"), folder_.path());
        ASSERT_TRUE(jpeg && png);
        jpeg->drawnAt(0.5, 0.5);
        png->drawnAt(1, 1);
        // 0.8 and 4 MB asked for: within 6 MB, but not within what is left
        // beside the coefficients, where both shrink by √(3.59 / 4.8).
        EXPECT_EQ(jpeg->image()->size(), progressive ? QSize(432, 346) : QSize(500, 400));
        png->image();
        EXPECT_EQ(artwork.workingBytes(), working);
        EXPECT_LE(artwork.decodedBytes() + artwork.workingBytes(), 6'000'000u);
    }
}

// The pictures an overlay draws for a layer are drawn once while the layer
// shows, whatever spans its frames fall in, and let go once the frames are
// past it: a frame asked for later draws them again, alike.
TEST(PresetLayerOverlay, DrawnPicturesAreKeptWhileTheirLayerShowsAndLetGoAfter) {
    ensureGui();
    auto draws = std::make_shared<int>(0);
    auto page = OverlayLayer::make(QRectF(0, 0, 64, 48), "page");
    page->contents = std::make_shared<LazyPicture>([draws] {
        ++*draws;
        return premultiplied(64, 48, smoothOf(64, 48));
    });
    PresetOverlay::show(*page, 0, 2, 0);
    // A caption fading in and out over the page's time: spans of their own.
    auto caption = OverlayLayer::make(QRectF(8, 30, 48, 10), "caption");
    caption->background = Qt::white;
    PresetOverlay::show(*caption, 0.5, 1, 0.3);
    auto next = OverlayLayer::make(QRectF(0, 0, 64, 48), "next");
    next->background = Qt::black;
    PresetOverlay::show(*next, 2, 2, 0);
    const PresetLayerOverlay overlay(QSize(64, 48), {page, caption, next});

    const QImage first = overlay.picture(0.1);
    for (double t : {0.6, 1.0, 1.4, 1.9}) overlay.picture(t);
    EXPECT_EQ(*draws, 1) << "kept while the page shows";
    overlay.picture(2.5);
    const QImage again = overlay.picture(0.1);
    EXPECT_EQ(*draws, 2) << "let go after the page, drawn again when asked";
    EXPECT_TRUE(again == first);
}

// The row-by-row reader against pictures whose averages are known.
TEST(ScaledImageReader, AveragesWhatEachPixelCovers) {
    TemporaryFolder folder;
    // 4 × 2 pixels: opaque red, opaque blue, transparent, half-transparent white.
    const QRgb pixels[2][4] = {
        {qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255), qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 128)},
        {qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 255), qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 128)}};
    writePng(folder / "a.png", 4, 2, [&](int x, int y) { return pixels[y][x]; });
    const auto halves = scaledimage::readPng(folder / "a.png", QSize(2, 1));
    ASSERT_TRUE(halves);
    ASSERT_EQ(halves->format(), QImage::Format_ARGB32_Premultiplied);
    // Premultiplied means: red and blue mix to purple; white at half over
    // nothing is a quarter-opaque white.
    EXPECT_EQ(raw(*halves, 0, 0), qRgba(128, 0, 128, 255));
    EXPECT_EQ(raw(*halves, 1, 0), qRgba(64, 64, 64, 64));

    // Uneven spans: 5 columns into 2, each output pixel 2.5 input pixels wide.
    writePng(folder / "b.png", 5, 3, [](int x, int) { return qRgba(x * 50, 0, 0, 255); });
    const auto uneven = scaledimage::readPng(folder / "b.png", QSize(2, 2));
    ASSERT_TRUE(uneven);
    EXPECT_EQ(qRed(raw(*uneven, 0, 0)), 40);   // (0 + 50 + 0.5 × 100) / 2.5
    EXPECT_EQ(qRed(raw(*uneven, 1, 1)), 160);  // (0.5 × 100 + 150 + 200) / 2.5
    EXPECT_EQ(qRed(raw(*uneven, 0, 1)), 40);

    // A picture averaged far down matches Qt's own smooth reduction of it.
    writePng(folder / "c.png", 640, 480, smoothOf(640, 480));
    const auto small = scaledimage::readPng(folder / "c.png", QSize(97, 61));
    ASSERT_TRUE(small);
    const QImage reference = premultiplied(640, 480, smoothOf(640, 480))
                                 .scaled(97, 61, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_LT(difference(*small, reference).mean, 1.0);

    // An interlaced file, its passes averaged into sums for the smaller
    // picture, reads as the same picture stored plainly does, at every size;
    // the same from bytes in memory.
    writePng(folder / "d.png", 67, 45, smoothOf(67, 45), true);
    writePng(folder / "plain-d.png", 67, 45, smoothOf(67, 45));
    EXPECT_TRUE(scaledimage::pngDecodes(folder / "d.png"));
    std::ifstream in(folder / "d.png", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const QSize size : {QSize(16, 12), QSize(67, 45), QSize(5, 44), QSize(1, 1), QSize(30, 7)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const auto interlaced = scaledimage::readPng(folder / "d.png", size);
        const auto plain = scaledimage::readPng(folder / "plain-d.png", size);
        const auto carried = scaledimage::readPng(std::span<const std::uint8_t>(bytes), size);
        ASSERT_TRUE(interlaced && plain && carried);
        EXPECT_EQ(interlaced->size(), size);
        EXPECT_LE(difference(*interlaced, *plain).largest, 1);
        EXPECT_EQ(difference(*interlaced, *carried).largest, 0);
    }
    EXPECT_FALSE(scaledimage::readPng(std::span<const std::uint8_t>(bytes).first(bytes.size() / 2), QSize(4, 4)));
    EXPECT_FALSE(scaledimage::pngDecodes(std::span<const std::uint8_t>(bytes).first(bytes.size() / 2)));
    std::ofstream(folder / "e.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
    EXPECT_FALSE(scaledimage::readPng(folder / "e.png", QSize(4, 4)));
    EXPECT_FALSE(scaledimage::pngDecodes(folder / "e.png"));
}

TEST(ScaledImageReader, JpegAndTurnedPhotosAreReadAtTheirShownSize) {
    TemporaryFolder folder;
    QImage photo = premultiplied(800, 600, smoothOf(800, 600)).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(photo.save(QString::fromStdString((folder / "p.jpg").string()), "JPEG", 90));
    EXPECT_EQ(PresetAssets::imageSize(folder / "p.jpg"), QSize(800, 600));
    EXPECT_TRUE(PresetAssets::decodes(folder / "p.jpg"));
    const auto small = PresetAssets::readImage(folder / "p.jpg", QSize(200, 150));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(200, 150));
    EXPECT_EQ(small->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(PresetAssets::readImage(folder / "p.jpg", QSize(2000, 2000))->size(), QSize(800, 600))
        << "never above its own size";
}

}  // namespace
}  // namespace ovenquill
