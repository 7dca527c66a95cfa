// Jumping around a movie shows exactly the frame of each time, however the
// reader gets there (seeking back, seeking past a key frame, or decoding on
// while leaving out pictures nothing refers to). The movies carry a frame
// counter in their colour (red = 8·(n mod 30) + 4, green = 8·⌊n / 30⌋ + 40)
// and have B-frames and a key frame every 12 frames, as encoders write them.

#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/support/TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

constexpr int frameCount = 75;

fs::path counterMovie(const TemporaryFolder& folder, const std::string& muxer) {
    TestMovie movie;
    movie.frames = frameCount;
    movie.muxer = muxer;
    movie.paint = [](QImage& image, int n) { image.fill(QColor(8 * (n % 30) + 4, 8 * (n / 30) + 40, 200)); };
    fs::path file = folder / (muxer == "matroska" ? "take.mkv" : "take." + muxer);
    writeMovie(file, movie);
    return file;
}

class Counter {
public:
    Counter(const fs::path& file, int threads) : reader_(file, file.filename().string(), threads) {}
    int frameAt(double t) {
        const auto frame = reader_.frameAt(t);
        if (!frame) return -1;
        converter_.toImage(*frame, image_);
        const QColor c = averageColour(image_, image_.width() / 2, image_.height() / 2, 5);
        return static_cast<int>(std::lround((c.red() - 4) / 8.0) + 30 * std::lround((c.green() - 40) / 8.0));
    }

private:
    VideoFrameReader reader_;
    FrameConverter converter_;
    QImage image_;
};

// The frame shown at t: the last one whose time is not after it (Matroska
// keeps the times in whole milliseconds).
int expectedAt(double t, bool milliseconds = false) {
    int shown = 0;
    for (int n = 1; n < frameCount; ++n) {
        const double time = milliseconds ? std::round(n * 1000.0 / 30) / 1000 : n / 30.0;
        if (time <= t + 1e-6) shown = n;
    }
    return shown;
}

TEST(VideoFrameSeek, EveryJumpShowsTheFrameOfItsTime) {
    TemporaryFolder folder;
    for (const std::string muxer : {"mov", "mp4", "matroska"}) {
        const fs::path file = counterMovie(folder, muxer);
        for (int threads : {1, 4}) {
            Counter counter(file, threads);
            // Every frame at, between and just before its time, in a shuffled
            // order: backwards and forwards, near and far.
            std::vector<double> times;
            for (int n = 0; n < frameCount; ++n) {
                times.push_back(n / 30.0);
                times.push_back((n + 0.5) / 30.0);
                if (n > 0) times.push_back(n / 30.0 - 1e-4);
            }
            std::mt19937 random(11);
            std::shuffle(times.begin(), times.end(), random);
            for (double t : times)
                ASSERT_EQ(counter.frameAt(t), expectedAt(t, muxer == "matroska"))
                    << muxer << ", " << threads << " threads, t=" << t;
        }
    }
}

TEST(VideoFrameSeek, StepsAfterAJumpShowEachFrame) {
    TemporaryFolder folder;
    Counter counter(counterMovie(folder, "mov"), 4);
    // A jump decoded forward (frames left out), then one frame back at a
    // time, then forward again frame by frame.
    struct Case {
        double from;
        int steps;
        int direction;
    } const cases[] = {{0.0, 0, 1}, {1.9, 10, -1}, {0.5, 12, 1}, {2.2, 30, -1}, {1.1, 20, 1}};
    for (const Case& c : cases) {
        const int start = expectedAt(c.from + 1e-3);
        ASSERT_EQ(counter.frameAt(c.from + 1e-3), start) << c.from;
        for (int i = 1; i <= c.steps; ++i) {
            const int n = start + c.direction * i;
            if (n < 0 || n >= frameCount) break;
            ASSERT_EQ(counter.frameAt(n / 30.0 + 1e-3), n) << "from " << c.from << ", step " << i;
        }
    }
}

}  // namespace
