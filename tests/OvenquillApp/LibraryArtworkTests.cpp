/*
 * Checks how card pictures are placed, decoded and cached. The geometry test is pure arithmetic on
 * sizes; the decode tests write real files into a test folder and call the static decode directly,
 * so no task service takes part. The cache test adds a service with a small memory budget and
 * follows a picture from key to request, waitForIdle and lookup. Requests finish asynchronously,
 * so results and run counts are read only after waitForIdle.
 */
#include "OvenquillApp/Views/Library/CardArtworkCache.h"
#include "OvenquillApp/Views/Library/RecipeCardArtwork.h"

#include "OvenquillCore/StorageTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <thread>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// A failed save ends only this helper, since ASSERT_TRUE returns from the function it stands in;
// the calling test carries on with the failure recorded.
void writeImage(const fs::path& file, QSize size, const char* format = "JPEG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format));
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims a huge picture; its pixel data is never reached.
void writeHugePngHeader(const fs::path& file, uint32_t width, uint32_t height) {
    // PNG stores integers with the high byte first: 60000 is 0x0000EA60 and becomes the bytes 00
    // 00 EA 60.
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string{8, 6, 0, 0, 0};
    // The length 13 counts the two sizes and five trailing bytes (4 + 4 + 5). It leaves out the
    // chunk type, while the checksum covers type and data.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
    std::string idat = "IDAT" + std::string(16, '\0');
    png += be32(16) + idat + be32(crc32(idat));
    std::ofstream(file, std::ios::binary) << png;
}

TEST(CardArtworkGeometry, FocalImageRectCoversTheFrameAroundTheFocalPoint) {
    struct Case {
        const char* name;
        QSizeF image, frame;
        double fx, fy, zoom;
        QRectF expected;
    };
    // The larger of the two frame-to-image ratios, times the zoom, sets the size; the offset is
    // minus the overflow times the focal value. For "zoomed", 600 × 400 overflows by 300 × 200,
    // and half of that gives -150, -100. With the same aspect nothing overflows, so the focal
    // point has no effect.
    const Case cases[] = {
        // Wider than the frame: the height fits, the sides overflow by 100.
        {"wide, centred", {400, 200}, {300, 200}, 0.5, 0.5, 1, {-50, 0, 400, 200}},
        {"wide, focal left", {400, 200}, {300, 200}, 0, 0.5, 1, {0, 0, 400, 200}},
        {"wide, focal right", {400, 200}, {300, 200}, 1, 0.5, 1, {-100, 0, 400, 200}},
        // Taller: the width fits.
        {"tall, focal top", {100, 300}, {200, 200}, 0.5, 0, 1, {0, 0, 200, 600}},
        // Zoom doubles the size; the overflow grows with it.
        {"zoomed", {300, 200}, {300, 200}, 0.5, 0.5, 2, {-150, -100, 600, 400}},
        {"same aspect", {600, 400}, {300, 200}, 0.2, 0.9, 1, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(focalImageRect(c.image, c.frame, c.fx, c.fy, c.zoom), c.expected) << c.name;
    }
}

class CardArtworkDecode : public ::testing::Test {
protected:
    TestFolder root;
};

TEST_F(CardArtworkDecode, LargePhotosDecodeAtTheSizeShown) {
    fs::path file = root.path() / "photo.jpg";
    writeImage(file, QSize(4000, 3000));
    CardArtworkResult result = CardArtworkCache::decode(file, QSize(320, 142), 1.0);
    ASSERT_FALSE(result.image.isNull()) << result.failure.toStdString();
    // Covering 320 × 142 needs the scale max(320/4000, 142/3000) = 0.08, which gives 320 × 240, so
    // the width decides. The upper bound of 400 leaves some slack but rules out a full-size
    // decode.
    EXPECT_GE(result.image.width(), 320);
    EXPECT_GE(result.image.height(), 142);
    EXPECT_LE(result.image.width(), 400);
    // Zoomed, it covers the frame at the zoom; small pictures stay as they are.
    CardArtworkResult zoomed = CardArtworkCache::decode(file, QSize(320, 142), 2.0);
    EXPECT_GE(zoomed.image.width(), 640);
    fs::path small = root.path() / "small.png";
    writeImage(small, QSize(120, 80), "PNG");
    EXPECT_EQ(CardArtworkCache::decode(small, QSize(320, 142), 1.0).image.size(), QSize(120, 80));
}

TEST_F(CardArtworkDecode, BadFilesGiveTheReasonWithoutBlocking) {
    fs::path text = root.path() / "hero.jpg";
    std::ofstream(text) << "not a picture";
    fs::path fifo = root.path() / "pipe.jpg";
    // Nobody opens the writing end, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path huge = root.path() / "huge.png";
    writeHugePngHeader(huge, 60000, 60000);
    fs::path wideButShort = root.path() / "wide.png";
    // Only 400,000 pixels, so this case is refused for its long side and not for its area.
    writeHugePngHeader(wideButShort, 40000, 10);
    struct Case {
        fs::path file;
        std::string failure;
    };
    const Case cases[] = {
        {text, "The file “hero.jpg” could not be opened because it is not a readable PNG or JPEG picture."},
        {fifo, "The file “pipe.jpg” could not be read."},
        {root.path() / "missing.jpg", "The file “missing.jpg” could not be read."},
        {root.path(), "The file “" + root.path().filename().string() + "” could not be read."},
        {huge, "The file “huge.png” is too large to open as a picture."},
        {wideButShort, "The file “wide.png” is too large to open as a picture."},
    };
    for (const Case& c : cases) {
        CardArtworkResult result = CardArtworkCache::decode(c.file, QSize(320, 142), 1.0);
        EXPECT_TRUE(result.image.isNull()) << c.file;
        EXPECT_EQ(result.failure.toStdString(), c.failure) << c.file;
    }
}

TEST_F(CardArtworkDecode, CacheDecodesOnceKeepsItsBoundAndNoticesChangedFiles) {
    std::array<fs::path, 3> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = root.path() / ("photo-" + std::to_string(i) + ".png");
        writeImage(files[i], QSize(200, 100), "PNG");
    }
    // Room for two 200 × 100 pictures of 32-bit pixels, not three.
    MediaTaskService::Budget budget;
    budget.interactiveThreads = 1;
    // A picture takes 80,000 bytes: two fit into 160,100, a third would need 240,000.
    budget.cacheBytes = 2 * 200 * 100 * 4 + 100;
    MediaTaskService media(budget);
    CardArtworkCache cache(media);
    QSignalSpy loaded(&cache, &CardArtworkCache::loaded);
    QSize frame(200, 100);  // the pictures are not scaled down
    std::array<QString, 3> keys;
    // Keys depend on the files' present state, so the files must be written before this.
    for (std::size_t i = 0; i < files.size(); ++i) keys[i] = CardArtworkCache::keyFor(files[i], frame, 1.0);

    cache.request(keys[0], files[0], frame, 1.0);
    cache.request(keys[0], files[0], frame, 1.0);  // already on its way
    cache.waitForIdle();
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(media.runCount(), 1u);
    ASSERT_TRUE(cache.lookup(keys[0]));
    cache.request(keys[0], files[0], frame, 1.0);  // cached: nothing to do
    cache.waitForIdle();
    EXPECT_EQ(media.runCount(), 1u);

    cache.request(keys[1], files[1], frame, 1.0);
    cache.waitForIdle();
    // This lookup matters for its side effect: without it the first picture would be the oldest
    // and would be dropped instead of the second.
    cache.lookup(keys[0]);  // the first is now the most recently used
    cache.request(keys[2], files[2], frame, 1.0);
    cache.waitForIdle();
    EXPECT_LE(media.cachedBytes(), 2 * 200 * 100 * 4 + 100);
    EXPECT_TRUE(cache.lookup(keys[0]));
    EXPECT_FALSE(cache.lookup(keys[1]));  // the least recently used went
    EXPECT_TRUE(cache.lookup(keys[2]));

    // Another frame size or a rewritten file is another key.
    EXPECT_NE(CardArtworkCache::keyFor(files[0], QSize(100, 50), 1.0), keys[0]);
    // Path, frame and zoom stay the same here, so only the rewritten file can change the key.
    writeImage(files[0], QSize(220, 100), "PNG");
    EXPECT_NE(CardArtworkCache::keyFor(files[0], frame, 1.0), keys[0]);
}

}  // namespace
}  // namespace ovenquill
