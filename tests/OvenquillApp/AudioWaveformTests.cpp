// The waveform outline: chunk peaks per delivered buffer, the reduction to
// bars, decoding real files (a known tone, damaged and foreign files), the
// strip's geometry and the rule that a newer load wins.

#include "AudioTestSupport.h"
#include "CaptureTestSupport.h"

#include "OvenquillApp/Views/Audio/AudioTrackWaveform.h"
#include "OvenquillExport/AudioWaveform.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <random>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;
using testing::tone;
using testing::writeWav;

TEST(WaveformPeaks, PeaksPerDeliveredBuffer) {
    struct Case {
        std::size_t bytes;
        std::size_t peaks;
    } cases[] = {{4096, 64}, {100, 50}, {4097, 64}, {1, 0}, {0, 0}, {2, 1}, {256, 64}, {258, 65}};
    for (const Case& c : cases) {
        std::vector<int16_t> samples(c.bytes / 2 + 1, 100);
        WaveformPeaks peaks;
        peaks.addBuffer(samples.data(), c.bytes);
        EXPECT_EQ(peaks.count(), c.peaks) << c.bytes;
    }
    EXPECT_EQ(waveformChunkSamples(4096), 32u);
    EXPECT_EQ(waveformChunkSamples(100), 1u);

    // −32768 is a full-scale peak; silence is raised to the floor.
    std::vector<int16_t> loud(2048, 0);
    loud[5] = -32768;
    WaveformPeaks peaks;
    peaks.addBuffer(loud.data(), loud.size() * 2);
    auto values = peaks.reduce(140);
    ASSERT_EQ(values.size(), 64u);
    EXPECT_DOUBLE_EQ(values[0], 1.0);
    EXPECT_DOUBLE_EQ(values[1], 0.03);
}

TEST(WaveformPeaks, ReductionToBars) {
    struct Case {
        std::size_t peaks;
        std::size_t values;
    } cases[] = {{100, 100}, {141, 71}, {280, 140}, {281, 94}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        WaveformPeaks peaks;
        for (std::size_t i = 0; i < c.peaks; ++i) peaks.addPeak(static_cast<uint16_t>(i % 32768));
        auto values = peaks.reduce(140);
        EXPECT_EQ(values.size(), c.values) << c.peaks;
        for (double v : values) {
            EXPECT_GE(v, 0.03);
            EXPECT_LE(v, 1.0);
        }
    }
    // Each bar is its bucket's largest peak.
    WaveformPeaks peaks;
    for (uint16_t v : {100, 32767, 5000, 2000, 3000, 0}) peaks.addPeak(v);
    auto values = peaks.reduce(3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_DOUBLE_EQ(values[0], 1.0);
    EXPECT_DOUBLE_EQ(values[1], 5000 / 32767.0);
    EXPECT_DOUBLE_EQ(values[2], 3000 / 32767.0);
}

TEST(WaveformPeaks, MemoryStaysBoundedAndLongInputsKeepTheirShape) {
    // A million peaks with a small store: the store never grows, and the
    // result matches the exact reduction within one bucket at the spikes.
    std::mt19937 random(7);
    std::vector<uint16_t> all(1000003);
    for (auto& v : all) v = static_cast<uint16_t>(random() % 2000);
    all[123456] = 32767;
    all[777777] = 30000;
    WaveformPeaks exact(all.size() + 2);
    WaveformPeaks bounded(1024);
    for (uint16_t v : all) {
        exact.addPeak(v);
        bounded.addPeak(v);
    }
    EXPECT_LE(bounded.storedBytes(), 1024 * sizeof(uint16_t));
    EXPECT_EQ(bounded.count(), all.size());
    auto want = exact.reduce(140);
    auto got = bounded.reduce(140);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (want[k] > 0.5) {
            bool near =
                got[k] == want[k] || (k > 0 && got[k - 1] == want[k]) || (k + 1 < got.size() && got[k + 1] == want[k]);
            EXPECT_TRUE(near) << k;
        }
    }
}

class WaveformFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    fs::path file(const std::string& name) const { return fs::path(folder.path().toStdString()) / name; }
    QTemporaryDir folder;
};

TEST_F(WaveformFileTest, KnownToneMatchesAtTheWidthShown) {
    // 3 s of a half-scale tone then 1 s of silence, stereo 48 kHz.
    fs::path wav = file("tone.wav");
    writeWav(wav, 4, 48000, 2, [](double t, int c) { return t < 3 ? tone(0.5)(t, c) : 0.0; });
    for (double width : {1000.0, 200.0}) {
        const int target = waveformBarTarget(width);
        WaveformSamples result = loadWaveformSamples(wav, target);
        ASSERT_FALSE(result.values.empty());
        EXPECT_EQ(result.coveredFraction, 1);
        EXPECT_EQ(static_cast<int>(result.values.size()), target) << width;
        const std::size_t n = result.values.size();
        for (std::size_t i = 0; i < n; ++i) {
            double position = (i + 0.5) / n * 4;  // seconds the bar stands for
            if (position < 2.9) {
                EXPECT_NEAR(result.values[i], 0.5, 0.01) << i;
            }
            if (position > 3.1) {
                EXPECT_DOUBLE_EQ(result.values[i], 0.03) << i;
            }
        }
    }
    EXPECT_EQ(waveformBarTarget(1000), 140);
    EXPECT_EQ(waveformBarTarget(200), 62);
    EXPECT_EQ(waveformBarTarget(0), 1);
}

TEST_F(WaveformFileTest, MovieSoundAndMonoFiles) {
    fs::path movie = file("take.mov");
    testing::writeMovieWithSound(movie, 2);
    WaveformSamples fromMovie = loadWaveformSamples(movie, 140);
    ASSERT_FALSE(fromMovie.values.empty());
    EXPECT_EQ(fromMovie.coveredFraction, 1);
    // The tone's level, away from the encoder's start and end.
    EXPECT_NEAR(fromMovie.values[fromMovie.values.size() / 2], 0.4, 0.05);

    fs::path mono = file("mono.wav");
    writeWav(mono, 1, 22050, 1, tone(0.25));
    WaveformSamples fromMono = loadWaveformSamples(mono, 140);
    ASSERT_FALSE(fromMono.values.empty());
    EXPECT_NEAR(fromMono.values[fromMono.values.size() / 2], 0.25, 0.01);
}

TEST_F(WaveformFileTest, BadFilesGiveNoBarsAndCutShortFilesShowAsPartial) {
    // An image, text, a missing file and a folder give nothing.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(file("cover.png").string())));
    testing::writeWav(file("empty.wav"), 0, 48000, 2, tone(0.5));
    {
        std::ofstream text(file("notes.m4a"));
        text << "not a sound file";
    }
    fs::create_directories(file("folder.wav"));
    for (const char* name : {"cover.png", "notes.m4a", "missing.wav", "folder.wav", "empty.wav"}) {
        EXPECT_TRUE(loadWaveformSamples(file(name), 140).values.empty()) << name;
    }

    // An MPEG-4 file whose index says 4 s but whose data was cut after about
    // half: the bars stand for the part that exists, and say so.
    fs::path whole = file("whole.m4a");
    testing::runPipeline(
        "audiotestsrc num-buffers=188 samplesperbuffer=1024 volume=0.5 ! "
        "audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_aac ! aacparse ! "
        "mp4mux faststart=true ! filesink location=\"" +
        whole.string() + "\"");
    fs::path cut = file("cut.m4a");
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    WaveformSamples partial = loadWaveformSamples(cut, 140);
    ASSERT_FALSE(partial.values.empty());
    EXPECT_GT(partial.coveredFraction, 0.2);
    EXPECT_LT(partial.coveredFraction, 0.8);
    EXPECT_NEAR(partial.values[partial.values.size() / 2], 0.5, 0.05);

    // A stopped load gives nothing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(loadWaveformSamples(whole, 140, stop.get_token()).values.empty());
}

ProjectAudioTrack stripTrack(double start, double duration, std::optional<double> trimIn = {}) {
    ProjectAudioTrack track;
    track.id = Uuid::random();
    track.startTime = MediaTime::fromSeconds(start);
    track.duration = MediaTime::fromSeconds(duration);
    if (trimIn) track.trimIn = MediaTime::fromSeconds(*trimIn);
    return track;
}

TEST(WaveformGeometry, BarsMarksAndLabel) {
    WaveformSamples samples{std::vector<double>(140, 0.03), 1};
    samples.values[1] = 1.0;
    // A track starting at 15 s in a 60 s mix is shifted by a quarter.
    auto g = waveformGeometry(samples, stripTrack(15, 30), 60, QSizeF(600, 76));
    ASSERT_EQ(g.bars.size(), 140u);
    EXPECT_DOUBLE_EQ(g.bars[0].x(), 8 + 150);
    EXPECT_NEAR(g.bars[0].height(), 4.56, 1e-9);
    EXPECT_DOUBLE_EQ(g.bars[1].height(), 55);
    EXPECT_DOUBLE_EQ(g.bars[1].center().y(), 38);
    EXPECT_NEAR(g.bars[139].right() - g.bars[0].left(), 600 - 16, 1e-9);

    // Half decoded: the bars fill half the row, not the whole of it.
    WaveformSamples half{std::vector<double>(70, 0.5), 0.5};
    auto h = waveformGeometry(half, stripTrack(0, 30), 30, QSizeF(600, 76));
    EXPECT_NEAR(h.bars.back().right(), 8 + 292, 1e-9);

    ProjectAudioTrack cutTrack = stripTrack(10, 30, 1);
    cutTrack.cuts = std::vector<ClipCut>{{Uuid::random(), MediaTime::fromSeconds(2), MediaTime::fromSeconds(4)}};
    auto c = waveformGeometry({}, cutTrack, 60, QSizeF(600, 76));
    ASSERT_EQ(c.cuts.size(), 1u);
    EXPECT_DOUBLE_EQ(c.cuts[0].x(), 110);
    EXPECT_DOUBLE_EQ(c.cuts[0].width(), 20);
    EXPECT_DOUBLE_EQ(c.cuts[0].height(), 76);
    EXPECT_TRUE(c.bars.empty());

    ProjectAudioTrack tiny = stripTrack(0, 600);
    tiny.cuts = std::vector<ClipCut>{{Uuid::random(), MediaTime::fromSeconds(5), MediaTime::fromSeconds(5.01)}};
    EXPECT_DOUBLE_EQ(waveformGeometry({}, tiny, 600, QSizeF(600, 76)).cuts[0].width(), 1);

    EXPECT_EQ(waveformGeometry({}, stripTrack(65, 3), 60, QSizeF(600, 76)).label,
              QString::fromUtf8("1:05  \u00b7  source 0:03"));
    EXPECT_EQ(waveformGeometry({}, stripTrack(5, 90), 60, QSizeF(600, 76)).label,
              QString::fromUtf8("0:05  \u00b7  source 1:30"));
}

TEST_F(WaveformFileTest, StripShowsTheNewestFile) {
    MediaTaskService media;
    fs::path slow = file("slow.wav");
    fs::path quick = file("quick.wav");
    writeWav(slow, 40, 48000, 2, tone(0.9));
    writeWav(quick, 1, 48000, 2, tone(0.2));
    AudioTrackWaveform strip(media);
    strip.resize(900, 76);
    strip.show();
    QSignalSpy loaded(&strip, &AudioTrackWaveform::samplesLoaded);
    ProjectAudioTrack track = stripTrack(0, 1);
    strip.setTrack(slow, track, 10);
    strip.setTrack(quick, track, 10);
    ASSERT_TRUE(testing::waitUntil([&] { return !strip.isLoading() && !loaded.isEmpty(); }));
    // Let a late result of the first file arrive, should it come.
    media.waitForIdle();
    ASSERT_FALSE(strip.samples().values.empty());
    EXPECT_NEAR(strip.samples().values[70], 0.2, 0.01);

    // No file: no bars.
    strip.setTrack(std::nullopt, track, 10);
    EXPECT_TRUE(strip.samples().values.empty());
    // The same file again comes from the cache at once.
    strip.setTrack(quick, track, 10);
    EXPECT_FALSE(strip.isLoading());
    EXPECT_NEAR(strip.samples().values[70], 0.2, 0.01);
}

}  // namespace
}  // namespace ovenquill
