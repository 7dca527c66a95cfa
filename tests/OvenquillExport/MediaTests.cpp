#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

const QColor red(220, 30, 30);
const QColor blue(30, 40, 220);
const QColor green(30, 200, 60);

}  // namespace

TEST(MediaProbe, ReportsTracksSizesAndOrientation) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.width = 160;
    movie.height = 90;
    movie.frames = 15;
    movie.audio = true;
    movie.displayMatrix = portraitDisplayMatrix(90);
    writeMovie(folder / "phone.mov", movie);

    MediaInfo info = probeMedia(folder / "phone.mov", "phone.mov");
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, 160);
    EXPECT_EQ(info.video->height, 90);
    EXPECT_NEAR(info.video->frameRate, 30.0, 0.01);
    EXPECT_NEAR(info.video->duration, 0.5, 0.04);
    QTransform t = info.video->preferredTransform;
    EXPECT_DOUBLE_EQ(t.m11(), 0);
    EXPECT_DOUBLE_EQ(t.m12(), 1);
    EXPECT_DOUBLE_EQ(t.m21(), -1);
    EXPECT_DOUBLE_EQ(t.m22(), 0);
    EXPECT_DOUBLE_EQ(t.dx(), 90);
    ASSERT_TRUE(info.audio);
    EXPECT_EQ(info.audio->sampleRate, 48000);
    EXPECT_EQ(info.audio->channels, 2);
}

TEST(MediaProbe, ACoverPictureIsNotAVideoTrack) {
    TemporaryFolder folder;
    TestAudio song;
    song.coverPicture = true;
    writeAudio(folder / "song.m4a", song);
    MediaInfo info = probeMedia(folder / "song.m4a", "song.m4a");
    EXPECT_FALSE(info.video);
    ASSERT_TRUE(info.audio);
    EXPECT_THROW(VideoFrameReader(folder / "song.m4a", "song.m4a"), MediaError);
    EXPECT_NO_THROW(AudioSampleReader(folder / "song.m4a", "song.m4a"));
}

TEST(MediaProbe, RefusesWhatIsNotMedia) {
    TemporaryFolder folder;
    // A picture saved under an audio name.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "song.m4a").string()), "PNG"));
    // A text file that names another file, as a playlist would.
    std::ofstream(folder / "list.mov") << "ffconcat version 1.0\nfile '/etc/passwd'\n";
    // A movie cut off half way, before its index.
    TestMovie movie;
    movie.frames = 20;
    writeMovie(folder / "whole.mov", movie);
    fs::copy_file(folder / "whole.mov", folder / "cut.mov");
    fs::resize_file(folder / "cut.mov", fs::file_size(folder / "whole.mov") / 2);

    struct Case {
        std::string name;
        std::string problem;
    } cases[] = {
        {"song.m4a", "it is not a supported audio or video file"},
        {"list.mov", "it is not a supported audio or video file"},
        {"missing.mov", "the file does not exist"},
    };
    for (const auto& c : cases) {
        try {
            probeMedia(folder / c.name, "media/" + c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.problem(), c.problem) << c.name;
            EXPECT_NE(std::string(e.what()).find("media/" + c.name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(
        {
            VideoFrameReader reader(folder / "cut.mov", "cut.mov");
            for (int i = 0; i < 20; ++i) reader.frameAt(i / 30.0);
        },
        MediaError);
    EXPECT_THROW(AudioSampleReader(folder / "whole.mov", "whole.mov"), MediaError);
}

TEST(VideoFrameReader, ShowsTheLastFrameNotAfterTheTime) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.frames = 60;
    movie.paint = sequence({red, green, blue}, 60);  // 20 frames each
    writeMovie(folder / "rgb.mov", movie);

    VideoFrameReader reader(folder / "rgb.mov", "rgb.mov");
    FrameConverter converter;
    auto colourAt = [&](double t) {
        auto frame = reader.frameAt(t);
        EXPECT_TRUE(frame);
        QImage image;
        converter.toImage(*frame, image);
        return averageColour(image, 80, 45);
    };
    struct Case {
        double time;
        QColor expected;
    } cases[] = {
        {-1.0, red},          // before the first frame: the first frame
        {0.0, red},
        {19.0 / 30, red},     // last red frame
        {20.0 / 30, green},   // exactly at a frame's time
        {20.0 / 30 - 1e-4, red},
        {1.5, blue},
        {0.1, red},           // backwards: seeks
        {1.9, blue},
        {5.0, blue},          // after the end: the last frame
        {0.7, green},
    };
    for (const auto& c : cases) {
        QColor got = colourAt(c.time);
        EXPECT_TRUE(near(got, c.expected)) << "t=" << c.time << " got " << describe(got);
    }
}

TEST(AudioSampleReader, DecodesToStereo48kAtTheRightPositions) {
    TemporaryFolder folder;
    // Silence for the first half second, then a tone; mono at 44.1 kHz in WAV.
    TestAudio audio;
    audio.seconds = 2.0;
    audio.sampleRate = 44100;
    audio.channels = 1;
    audio.muxer = "wav";
    audio.amplitude = 0.5;
    audio.envelope = [](double t) { return t < 0.5 ? 0.0 : 1.0; };
    writeAudio(folder / "tone.wav", audio);

    AudioSampleReader reader(folder / "tone.wav", "tone.wav");
    std::vector<float> block(2 * 4800);
    auto level = [&](double from) {
        reader.read(std::llround(from * 48000), 4800, block.data());
        double sum = 0;
        for (float s : block) sum += double(s) * s;
        return std::sqrt(sum / block.size());
    };
    EXPECT_LT(level(0.3), 0.001);
    // Mono is spread to both channels at -3 dB.
    EXPECT_NEAR(level(1.0), 0.5 / std::sqrt(2.0) * std::sqrt(0.5), 0.03);
    EXPECT_LT(level(0.1), 0.001);  // backwards
    EXPECT_GT(level(1.5), 0.1);
    EXPECT_LT(level(3.0), 1e-6);   // after the end: silence
    // The onset lies within a few milliseconds of 0.5 s.
    reader.read(std::llround(0.49 * 48000), 960, block.data());
    double before = 0, after = 0;
    for (int i = 0; i < 400; ++i) before = std::max(before, double(std::abs(block[2 * i])));
    for (int i = 560; i < 960; ++i) after = std::max(after, double(std::abs(block[2 * i])));
    EXPECT_LT(before, 0.01);
    EXPECT_GT(after, 0.2);
}

TEST(Mp4Encoder, WritesH264AndAacWithTheIndexFirst) {
    TemporaryFolder folder;
    const fs::path out = folder / "video.mp4";
    {
        Mp4Encoder encoder(out, {.width = 320, .height = 180, .videoBitrate = 2'000'000, .audio = true});
        YuvConverter converter;
        QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
        std::vector<float> tone(1600 * 2);
        for (int n = 0; n < 45; ++n) {
            image.fill(n < 15 ? red : blue);
            auto frame = encoder.makeVideoFrame();
            converter.convert(image, frame.get());
            encoder.writeVideo(frame.get());
            for (int i = 0; i < 1600; ++i) {
                float v = 0.25f * std::sin(2 * M_PI * 440 * (n * 1600 + i) / 48000.0);
                tone[2 * i] = tone[2 * i + 1] = v;
            }
            encoder.writeAudio(tone.data(), 1600);
        }
        EXPECT_FALSE(fs::exists(out));
        encoder.finish();
    }
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    ProbedVideo p = probe(out);
    EXPECT_EQ(p.videoCodec, "h264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
    EXPECT_NEAR(p.frameRate, 30.0, 0.01);
    EXPECT_EQ(p.frameCount, 45);
    EXPECT_NEAR(p.videoDuration, 1.5, 1.0 / 30);
    EXPECT_EQ(p.pixelFormat, "yuv420p");
    EXPECT_EQ(p.colourPrimaries, "bt709");
    EXPECT_EQ(p.colourTransfer, "bt709");
    EXPECT_EQ(p.colourSpace, "bt709");
    ASSERT_TRUE(p.audioCodec);
    EXPECT_EQ(*p.audioCodec, "aac");
    EXPECT_EQ(p.audioSampleRate, 48000);
    EXPECT_EQ(p.audioChannels, 2);
    EXPECT_NEAR(p.audioDuration, 1.5, 0.05);
    EXPECT_TRUE(p.indexBeforeData);
    EXPECT_TRUE(near(averageColour(frameAt(out, 0.2), 160, 90), red)) << describe(averageColour(frameAt(out, 0.2), 160, 90));
    EXPECT_TRUE(near(averageColour(frameAt(out, 1.0), 160, 90), blue));
    EXPECT_NEAR(audioLevel(out, 0.3, 1.2), 0.25 / std::sqrt(2.0), 0.02);
}

TEST(Mp4Encoder, AnUnfinishedFileNeverReplacesTheEarlierOne) {
    TemporaryFolder folder;
    const fs::path out = folder / "video.mp4";
    std::ofstream(out) << "earlier video";
    {
        Mp4Encoder encoder(out, {.width = 64, .height = 64, .audio = false});
        auto frame = encoder.makeVideoFrame();
        YuvConverter converter;
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(green);
        converter.convert(image, frame.get());
        encoder.writeVideo(frame.get());
        EXPECT_TRUE(fs::exists(encoder.temporaryPath()));
        // A stop while it finishes: the file is completed but not moved into place.
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(encoder.finish(stop.get_token()), CancellationError);
    }
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier video");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(Mp4Encoder(folder / "no-such-folder" / "v.mp4", {.width = 64, .height = 64}), EncodeError);
    EXPECT_THROW(Mp4Encoder(folder / "odd.mp4", {.width = 63, .height = 64}), EncodeError);
}

TEST(Mp4Encoder, HonoursTheBitRate) {
    TemporaryFolder folder;
    auto sizeAt = [&](int64_t bitrate) {
        const fs::path out = folder / ("b" + std::to_string(bitrate) + ".mp4");
        Mp4Encoder encoder(out, {.width = 320, .height = 240, .videoBitrate = bitrate, .audio = false});
        YuvConverter converter;
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        uint32_t seed = 1;
        for (int n = 0; n < 60; ++n) {
            for (int y = 0; y < 240; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
                for (int x = 0; x < 320; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    line[x] = 0xff000000u | (seed >> 8);
                }
            }
            auto frame = encoder.makeVideoFrame();
            converter.convert(image, frame.get());
            encoder.writeVideo(frame.get());
        }
        encoder.finish();
        return static_cast<double>(fs::file_size(out)) * 8 / 2.0;  // bits per second over 2 s
    };
    double low = sizeAt(500'000);
    double high = sizeAt(4'000'000);
    EXPECT_LT(low, 800'000);
    EXPECT_GT(high, 2'500'000);
    EXPECT_LT(high, 7'000'000);
    EXPECT_GT(high / low, 4.0);
}
