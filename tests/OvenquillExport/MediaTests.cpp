/*
 * Exercises the path from media files to finished video and back with inputs made on the spot. The
 * reading tests write a movie or sound with known colours and levels, then probe it or decode it.
 * The encoder tests go the other way: they feed pictures and a tone to the encoder, then probe and
 * decode the finished file. The compositor tests stay in memory and compare two ways of drawing
 * one composition, mostly by mean pixel difference, because scaling and colour conversion leave
 * small deviations. Tests share only constants and stateless helpers, so they can run in any
 * order.
 */
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/AudioMixer.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillExport/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

// Each colour has a different dominant channel, so the small shifts from YUV conversion and lossy
// coding cannot turn one into another.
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
    // The size is the stored one, 160 × 90, even though the movie is shown upright. The turn is
    // reported only through preferredTransform, so a caller that needs the shown size must apply
    // it.
    EXPECT_EQ(info.video->width, 160);
    EXPECT_EQ(info.video->height, 90);
    EXPECT_NEAR(info.video->frameRate, 30.0, 0.01);
    // 15 frames at 30 per second last 0.5 s; the tolerance is a little more than one frame (0.033
    // s).
    EXPECT_NEAR(info.video->duration, 0.5, 0.04);
    QTransform t = info.video->preferredTransform;
    // With these values a stored point (x, y) lands at x' = 90 - y and y' = x plus the vertical
    // offset, which is not checked. That is a quarter turn: the stored bottom edge, y = 90,
    // becomes the left edge, x' = 0. Without the shift of 90 the turned picture would lie at
    // negative x.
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
    // The readers must agree with the probe: the cover picture gives the video reader nothing to
    // open, while the sound beside it stays readable.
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
    // The path to open and the name to report are separate arguments. The message has to contain
    // the reported name, "media/" and the file name, which differs from the real path in the
    // temporary folder.
    for (const auto& c : cases) {
        try {
            probeMedia(folder / c.name, "media/" + c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.problem(), c.problem) << c.name;
            EXPECT_NE(std::string(e.what()).find("media/" + c.name), std::string::npos) << e.what();
        }
    }
    // The error may come from opening the reader or from a later frame. Asking for all 20 frames
    // accepts either, and fails only if the truncated movie plays through to its end.
    EXPECT_THROW(
        {
            VideoFrameReader reader(folder / "cut.mov", "cut.mov");
            for (int i = 0; i < 20; ++i) reader.frameAt(i / 30.0);
        },
        MediaError);
    // Sound was not switched on for this movie, so an intact file without an audio track has to be
    // refused too.
    EXPECT_THROW(AudioSampleReader(folder / "whole.mov", "whole.mov"), MediaError);
}

TEST(VideoFrameReader, ShowsTheLastFrameNotAfterTheTime) {
    TemporaryFolder folder;
    TestMovie movie;
    movie.frames = 60;
    movie.paint = sequence({red, green, blue}, 60);  // 20 frames each
    writeMovie(folder / "rgb.mov", movie);

    // One reader serves all the cases below, so their order is part of the test: it has to step
    // forwards, go back and recover after a time past the end. A fresh reader for each case would
    // never exercise a backward seek.
    VideoFrameReader reader(folder / "rgb.mov", "rgb.mov");
    FrameConverter converter;
    auto colourAt = [&](double t) {
        auto frame = reader.frameAt(t);
        EXPECT_TRUE(frame);
        QImage image;
        converter.toImage(*frame, image);
        return averageColour(image, 80, 45);
    };
    // Frame n starts at n/30 s. Frame 20, the first green one, starts at 0.6667 s, so 0.6666 s
    // must still give frame 19, which is red. Rounding to the nearest frame would give green
    // there. That case also follows a read of frame 20, so the reader has to step back by a single
    // frame.
    struct Case {
        double time;
        QColor expected;
    } cases[] = {
        {-1.0, red},  // before the first frame: the first frame
        {0.0, red},
        {19.0 / 30, red},    // last red frame
        {20.0 / 30, green},  // exactly at a frame's time
        {20.0 / 30 - 1e-4, red},
        {1.5, blue},
        {0.1, red},  // backwards: seeks
        {1.9, blue},
        {5.0, blue},  // after the end: the last frame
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
    // Gives the RMS over both channels of 4800 sample frames, 0.1 s, starting at the given time. A
    // sine of amplitude 0.5 has an RMS of 0.354, and the -3 dB spread to two channels multiplies
    // it by 0.707, so the tone should measure 0.25.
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
    EXPECT_LT(level(3.0), 1e-6);  // after the end: silence
    // The onset lies within a few milliseconds of 0.5 s.
    reader.read(std::llround(0.49 * 48000), 960, block.data());
    // The block starts at 0.49 s, so the onset at 0.5 s falls on sample 480. Peaks are taken from
    // samples 0 to 399 and from 560 to 959, which leaves 80 samples (1.7 ms) on either side for
    // the conversion from 44.1 to 48 kHz to smear the edge. Index 2 * i picks the left channel of
    // the interleaved pairs.
    double before = 0, after = 0;
    for (int i = 0; i < 400; ++i) before = std::max(before, double(std::abs(block[2 * i])));
    for (int i = 560; i < 960; ++i) after = std::max(after, double(std::abs(block[2 * i])));
    EXPECT_LT(before, 0.01);
    EXPECT_GT(after, 0.2);
}

TEST(AudioMixer, EverySpanPlaysItsOwnFileFromItsOwnPointAcrossCuts) {
    TemporaryFolder folder;
    // Two files, silent for their first second and a tone after it.
    for (const auto& [name, amplitude] : {std::pair{"loud.wav", 0.6}, std::pair{"soft.wav", 0.2}}) {
        TestAudio audio;
        audio.seconds = 3.0;
        audio.muxer = "wav";
        audio.amplitude = amplitude;
        audio.envelope = [](double t) { return t < 1.0 ? 0.0 : 1.0; };
        writeAudio(folder / name, audio);
    }
    // The RMS of a sine is its amplitude divided by √2, about 0.42 for the loud file and 0.14 for
    // the soft one. They lie far enough apart for the tolerance of 0.02 to tell which file is
    // playing.
    const double loud = 0.6 / std::sqrt(2.0), soft = 0.2 / std::sqrt(2.0);
    // Half-second spans back to back: the file changes at every cut, and
    // each span starts at its own point of its file.
    struct Span {
        // The starting points are chosen so that a mistake is audible. The third span reads
        // loud.wav from 0.2 to 0.7 s, inside its silent first second, so carrying on from where
        // the first span stopped (1.7 s) would play the tone. The fifth names a file that does not
        // exist, and must be silent without disturbing the span after it.
        const char* file;
        double source;
        double level;
    } spans[] = {{"loud.wav", 1.2, loud}, {"soft.wav", 1.5, soft}, {"loud.wav", 0.2, 0.0},
                 {"soft.wav", 2.0, soft}, {"gone.wav", 0.0, 0.0},  {"loud.wav", 1.0, loud}};
    AudioMixTrack camera;
    // Lets the missing file in the list play as silence; without it the mix would throw on
    // reaching that span, as the strict track further down does.
    camera.silentOnError = true;
    for (std::size_t i = 0; i < std::size(spans); ++i)
        camera.segments.push_back({folder / spans[i].file, spans[i].file, 0.5 * i, spans[i].source, 0.5});
    { AudioMixer dropped({camera}); }  // let go while its first file is still opening

    AudioMixer mixer({camera});
    std::vector<float> mix(2 * 48000 * 3);
    // The mix is pulled in blocks of 1600 sample frames, 1/30 s each. A cut falls every 24000
    // sample frames, exactly 15 blocks, so each block belongs to a single span. The buffer holds
    // interleaved stereo, hence the factor 2 in its offsets.
    for (int at = 0; at < 48000 * 3; at += 1600) mixer.mix(at, 1600, mix.data() + 2 * at);
    for (std::size_t i = 0; i < std::size(spans); ++i) {
        // The middle of the span, away from the cuts.
        const std::size_t from = 2 * (24000 * i + 4800), to = 2 * (24000 * i + 19200);
        double sum = 0;
        for (std::size_t k = from; k < to; ++k) sum += double(mix[k]) * mix[k];
        EXPECT_NEAR(std::sqrt(sum / double(to - from)), spans[i].level, 0.02) << "span " << i;
    }

    // A file that cannot be read fails a track that does not tolerate it at
    // its own span, not before.
    AudioMixTrack strict;
    // The second segment starts at 1.0 s, sample 48000, which is 30 × 1600. Blocks 0 to 29
    // therefore lie wholly in the readable segment, and block 30 is the first to need the missing
    // file.
    strict.segments = {{folder / "loud.wav", "loud.wav", 0.0, 1.2, 1.0},
                       {folder / "gone.wav", "gone.wav", 1.0, 0.0, 1.0}};
    AudioMixer failing({strict});
    std::vector<float> block(2 * 1600);
    for (int k = 0; k < 30; ++k) ASSERT_NO_THROW(failing.mix(k * 1600, 1600, block.data())) << k;
    EXPECT_THROW(failing.mix(30 * 1600, 1600, block.data()), MediaError);
}

TEST(Mp4Encoder, WritesH264AndAacWithTheIndexFirst) {
    TemporaryFolder folder;
    const fs::path out = folder / "video.mp4";
    {
        Mp4Encoder encoder(out, {.width = 320, .height = 180, .videoBitrate = 2'000'000, .audio = true});
        YuvConverter converter;
        QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
        std::vector<float> tone(1600 * 2);
        // Every picture goes in with 1600 sample frames of sound, 48000 / 30, so both tracks grow
        // in step and end at 45 / 30 = 1.5 s.
        for (int n = 0; n < 45; ++n) {
            image.fill(n < 15 ? red : blue);
            auto frame = encoder.makeVideoFrame();
            converter.convert(image, frame.get());
            encoder.writeVideo(frame.get());
            for (int i = 0; i < 1600; ++i) {
                // The phase runs on from the absolute sample number n * 1600 + i. Restarting it
                // for each picture would put a jump in the wave at block borders and spoil the
                // level measured at the end.
                float v = 0.25f * static_cast<float>(std::sin(2 * M_PI * 440 * (n * 1600 + i) / 48000.0));
                tone[2 * i] = tone[2 * i + 1] = v;
            }
            encoder.writeAudio(tone.data(), 1600);
        }
        // Nothing may appear under the final name while encoding runs; finish() is what puts the
        // file there.
        EXPECT_FALSE(fs::exists(out));
        encoder.finish();
    }
    ASSERT_TRUE(fs::exists(out));
    // The finished video is the only entry, so no temporary file stays beside it.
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
    EXPECT_TRUE(near(averageColour(frameAt(out, 0.2), 160, 90), red))
        << describe(averageColour(frameAt(out, 0.2), 160, 90));
    EXPECT_TRUE(near(averageColour(frameAt(out, 1.0), 160, 90), blue));
    // The window of 0.3 to 1.2 s keeps clear of the start and end of the sound. An amplitude of
    // 0.25 should measure 0.25 / √2, about 0.177.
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
        // The stop is requested before finish() is called, so the outcome does not depend on
        // timing.
        stop.request_stop();
        EXPECT_THROW(encoder.finish(stop.get_token()), CancellationError);
    }
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier video");
    // One entry means that the temporary file is gone once the encoder is destroyed, even though
    // finish() threw.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    EXPECT_THROW(Mp4Encoder(folder / "no-such-folder" / "v.mp4", {.width = 64, .height = 64}), EncodeError);
    // 4:2:0 keeps one chroma sample for two pixels in each direction, so a width of 63 has no
    // whole number of chroma columns and is refused.
    EXPECT_THROW(Mp4Encoder(folder / "odd.mp4", {.width = 63, .height = 64}), EncodeError);
}

// The encoder's failures name the video file, written out, and never the
// folder it is made in: that is often a hidden one the user never chose.
TEST(Mp4Encoder, AFailureNamesTheFileAndNotItsFolder) {
    TemporaryFolder folder;
    // Both the folder and the file name hold U+202E, which reverses the direction of the text
    // after it on screen. The expected messages spell it out as <U+202E> in the file name, and
    // contain nothing of the folder.
    const fs::path staging = folder / "Exports \u202Ekcap.exe" / ".ovenquill-export-9B78";
    const std::string name = "video\u202E4pm.mp4";
    // Only an EncodeError becomes text. Any other exception escapes and fails the test, and a run
    // that does not throw returns words that match neither expected message.
    auto failure = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const EncodeError& error) {
            return error.what();
        }
        return "no failure";
    };
    // No folder to make the file in.
    EXPECT_EQ(failure([&] { Mp4Encoder(staging / name, {.width = 64, .height = 64, .audio = false}); }),
              "The video file \u201Cvideo<U+202E>4pm.mp4\u201D cannot be created: No such file or directory.");
    // A finished file that cannot be put in place: a folder has its name.
    fs::create_directories(staging / name / "kept");
    EXPECT_EQ(failure([&] {
                  Mp4Encoder encoder(staging / name, {.width = 64, .height = 64, .audio = false});
                  auto frame = encoder.makeVideoFrame();
                  YuvConverter converter;
                  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
                  image.fill(green);
                  converter.convert(image, frame.get());
                  encoder.writeVideo(frame.get());
                  encoder.finish();
              }),
              "The finished video \u201Cvideo<U+202E>4pm.mp4\u201D cannot be put in place: Is a directory.");
    EXPECT_TRUE(fs::exists(staging / name / "kept"));
}

TEST(Mp4Encoder, HonoursTheBitRate) {
    TemporaryFolder folder;
    auto sizeAt = [&](int64_t bitrate) {
        const fs::path out = folder / ("b" + std::to_string(bitrate) + ".mp4");
        Mp4Encoder encoder(out, {.width = 320, .height = 240, .videoBitrate = bitrate, .audio = false});
        YuvConverter converter;
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        // Noise hardly compresses, so the rate limit and not the content decides the file size; a
        // flat picture would be tiny at either rate. The seed runs on from frame to frame, so no
        // frame predicts the next, but restarts for each call, so both rates encode the same
        // pictures.
        uint32_t seed = 1;
        for (int n = 0; n < 60; ++n) {
            for (int y = 0; y < 240; ++y) {
                auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
                for (int x = 0; x < 320; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The top 24 bits of the seed become the colour. Alpha must be 255, because in
                    // a premultiplied format no channel may exceed its alpha.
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
    // The bounds are loose because rate control only approaches its target over two seconds. The
    // requested rates differ by a factor of 8, and a factor of more than 4 is enough to show that
    // the setting takes effect.
    EXPECT_LT(low, 800'000);
    EXPECT_GT(high, 2'500'000);
    EXPECT_LT(high, 7'000'000);
    EXPECT_GT(high / low, 4.0);
}

namespace {

ffmpeg::FramePtr yuvFrame(int width, int height) {
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    // Format and size have to be set before av_frame_get_buffer, which works out the planes from
    // them. Rows may be padded, so readers must step by linesize and not by width. The samples are
    // not initialised.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// Decoded-looking footage: a diagonal colour ramp with a dark square, as
// BT.709 limited-range 4:2:0.
ffmpeg::FramePtr rampFootage(int width, int height, AVColorSpace colourspace = AVCOL_SPC_BT709) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At 320 × 180 the square covers x from 107 to 159 and y from 61 to 119. Its blue is
            // 30 against 128 everywhere else, which lets the scaling test find it by its blue
            // value alone.
            const bool square = x > width / 3 && x < width / 2 && y > height / 3 && y < height * 2 / 3;
            image.setPixel(x, y, square ? qRgb(20, 20, 30) : qRgb(255 * x / width, 255 * y / height, 128));
        }
    }
    ffmpeg::FramePtr frame = yuvFrame(width, height);
    YuvConverter().convert(image, frame.get());
    // This only labels the frame: the samples were already converted above and stay the same
    // whatever colour space is named.
    frame->colorspace = colourspace;
    frame->color_range = AVCOL_RANGE_MPEG;
    return frame;
}

// A composition of one clip that scales the footage to cover `viewport` of a
// width × height frame, centred.
VideoComposition coverComposition(int width, int height, QRect viewport, QSize footage) {
    VideoComposition composition;
    composition.width = width;
    composition.height = height;
    composition.duration = 2;
    VideoPiece piece;
    piece.duration = 2;
    FootagePlacement placement;
    placement.file = "take.mov";
    placement.viewport = viewport;
    // Taking the larger ratio covers the area and lets the other direction overflow; the smaller
    // would leave bars. For 320 × 180 footage in a 180 × 256 area the ratios are 0.5625 and
    // 1.4222, so the footage is drawn about 455 × 256.
    const double s = std::max(double(viewport.width()) / footage.width(), double(viewport.height()) / footage.height());
    // QTransform applies the left factor first, so the offsets are in frame pixels and are not
    // scaled. In the same example x starts at (180 - 455.1) / 2, about -137.6, which crops both
    // sides equally, and y at 0.
    placement.layer.startTransform =
        QTransform::fromScale(s, s) *
        QTransform::fromTranslate(viewport.left() + (viewport.width() - footage.width() * s) / 2,
                                  viewport.top() + (viewport.height() - footage.height() * s) / 2);
    piece.footage = placement;
    composition.pieces.push_back(piece);
    return composition;
}

// The mean absolute difference of two pictures' planes.
double meanDifference(const AVFrame& a, const AVFrame& b, int plane) {
    // Plane 0 is luma at full size; the two chroma planes have half the width and height. The size
    // is taken from the first picture, so both must have the same one.
    const int shift = plane == 0 ? 0 : 1;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < a.height >> shift; ++y) {
        for (int x = 0; x < a.width >> shift; ++x) {
            sum +=
                std::abs(int(a.data[plane][y * a.linesize[plane] + x]) - int(b.data[plane][y * b.linesize[plane] + x]));
            ++count;
        }
    }
    return sum / count;
}

}  // namespace

TEST(FrameCompositor, DrawsAPlainClipStraightIntoTheEncodersPicture) {
    // Landscape footage into a portrait frame whose picture area stops above
    // a footer band: the same picture as composing it as an image.
    const QRect viewport(0, 0, 180, 256);
    VideoComposition composition = coverComposition(180, 320, viewport, QSize(320, 180));
    ffmpeg::FramePtr footage = rampFootage(320, 180);
    const VideoPiece* piece = &composition.pieces[0];

    FrameCompositor compositor;
    ffmpeg::FramePtr direct = yuvFrame(180, 320);
    ASSERT_TRUE(compositor.composeDirect(composition, piece, 0.5, footage.get(), nullptr, direct.get()));
    QImage canvas;
    compositor.compose(composition, piece, 0.5, footage.get(), nullptr, canvas);
    ffmpeg::FramePtr composed = yuvFrame(180, 320);
    YuvConverter().convert(canvas, composed.get());
    for (int plane = 0; plane < 3; ++plane) EXPECT_LT(meanDifference(*direct, *composed, plane), 3.0) << plane;
    // The footer band is black.
    for (int y = 256; y < 320; y += 7) {
        // In limited range black is luma 16 with neutral chroma 128, not 0. The chroma sample for
        // pixel (90, y) is at column 45, row y / 2.
        EXPECT_EQ(direct->data[0][y * direct->linesize[0] + 90], 16) << y;
        EXPECT_EQ(direct->data[1][(y / 2) * direct->linesize[1] + 45], 128) << y;
    }

    // A black gap needs no footage.
    ASSERT_TRUE(compositor.composeDirect(composition, nullptr, 3, nullptr, nullptr, direct.get()));
    // Row 100 held footage after the first call on this same frame, so black here shows that the
    // gap overwrites the old picture.
    EXPECT_EQ(direct->data[0][100 * direct->linesize[0] + 90], 16);
}

TEST(FrameCompositor, LeavesToTheImagePathWhatOnlyItCanDraw) {
    const QRect viewport(0, 0, 180, 256);
    QImage still(180, 256, QImage::Format_ARGB32_Premultiplied);
    still.fill(Qt::red);
    struct Case {
        const char* name;
        std::function<void(VideoComposition&, ffmpeg::FramePtr&)> change;
        const QImage* still = nullptr;
    };
    const Case cases[] = {
        {"a moving transform",
         [](VideoComposition& c, ffmpeg::FramePtr&) {
             auto& layer = c.pieces[0].footage->layer;
             layer.ramped = true;
             layer.endTransform = layer.startTransform * QTransform::fromScale(1.2, 1.2);
             // The frame is drawn at 0.5 s, a quarter of the way through this ramp, so the
             // transform in force is neither the start nor the end.
             layer.rampDuration = 2;
         }},
        {"a fade",
         [](VideoComposition& c, ffmpeg::FramePtr&) {
             c.pieces[0].footage->layer.opacityRamps = {{0, 1, 0, 1}};
         }},
        {"a blend from the still",
         [](VideoComposition& c, ffmpeg::FramePtr&) {
             c.transitions = true;
             c.pieces[0].footage->transitionDuration = 1;
         },
         &still},
        {"BT.601 footage", [](VideoComposition&, ffmpeg::FramePtr& f) { f->colorspace = AVCOL_SPC_SMPTE170M; }},
        {"full-range footage", [](VideoComposition&, ffmpeg::FramePtr& f) { f->color_range = AVCOL_RANGE_JPEG; }},
        {"a picture area on odd pixels",
         [](VideoComposition& c, ffmpeg::FramePtr&) { c.pieces[0].footage->viewport = QRect(0, 0, 180, 255); }},
        {"footage that leaves part of the area empty",
         [](VideoComposition& c, ffmpeg::FramePtr&) {
             // At half size the footage is 160 × 90 and leaves the right and lower parts of the
             // 180 × 256 area bare.
             c.pieces[0].footage->layer.startTransform = QTransform::fromScale(0.5, 0.5);
         }},
    };
    for (const Case& c : cases) {
        VideoComposition composition = coverComposition(180, 320, viewport, QSize(320, 180));
        ffmpeg::FramePtr source = rampFootage(320, 180);
        c.change(composition, source);
        ffmpeg::FramePtr frame = yuvFrame(180, 320);
        // The marker value shows whether a refused call wrote anything. A refusal must come before
        // any drawing, so that the caller can still use the frame for the image path.
        std::memset(frame->data[0], 77, static_cast<std::size_t>(frame->linesize[0]) * 320);
        FrameCompositor compositor;
        EXPECT_FALSE(
            compositor.composeDirect(composition, &composition.pieces[0], 0.5, source.get(), c.still, frame.get()))
            << c.name;
        EXPECT_EQ(frame->data[0][0], 77) << c.name;
    }
}

TEST(FrameCompositor, ScalingWhileConvertingDrawsTheSameFrame) {
    // A still framing that shows the footage smaller than it is, drawn from
    // a picture converted at the drawn size: the same frame as drawing it
    // from the whole picture, with the same black around the picture area.
    struct Case {
        const char* name;
        QRect viewport;
    };
    // The covering scales are 0.5, 0.556 and 0.625, so each case shrinks the footage. Drawn sizes
    // are 160 × 90, about 178 × 100 and 200 × 112.5, which gives one exact fit and one crop in
    // each direction.
    const Case cases[] = {
        {"the footage fits the area", QRect(10, 20, 160, 90)},
        {"cropped at the sides", QRect(8, 16, 150, 100)},
        {"cropped at the top and bottom", QRect(0, 6, 200, 80)},
    };
    const ffmpeg::FramePtr footage = rampFootage(320, 180);
    for (const Case& c : cases) {
        const VideoComposition composition = coverComposition(200, 150, c.viewport, QSize(320, 180));
        const VideoPiece* piece = &composition.pieces[0];
        FrameCompositor whole;
        QImage expected;
        whole.compose(composition, piece, 0.5, footage.get(), nullptr, expected);
        FrameCompositor scaling;
        scaling.setScalesWhileConverting(true);
        QImage drawn = raster::makeImage(200, 150);
        // The target starts out magenta, so the black expected around the area has to be painted
        // by compose and cannot be left over from a fresh image.
        raster::fill(drawn, drawn.rect(), qRgb(200, 0, 200));
        scaling.compose(composition, piece, 0.5, footage.get(), nullptr, drawn);
        ASSERT_EQ(drawn.size(), expected.size()) << c.name;
        double sum = 0;
        int count = 0;
        // Where the footage's dark square lands (the mean of its pixels),
        // in each picture: the framing is the same within half a pixel.
        QPointF squareDrawn, squareExpected;
        int darkDrawn = 0, darkExpected = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                if (!c.viewport.contains(x, y)) {
                    ASSERT_EQ(a, qRgb(0, 0, 0)) << c.name << " at " << x << ", " << y;
                    continue;
                }
                ASSERT_EQ(qAlpha(a), 255) << c.name;
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                count += 3;
                if (qBlue(a) < 80) {
                    squareDrawn += QPointF(x, y);
                    ++darkDrawn;
                }
                if (qBlue(b) < 80) {
                    squareExpected += QPointF(x, y);
                    ++darkExpected;
                }
            }
        }
        EXPECT_LT(sum / count, 3.0) << c.name;
        ASSERT_GT(darkDrawn, 0) << c.name;
        ASSERT_GT(darkExpected, 0) << c.name;
        // The mean difference alone would miss a displaced picture, because the ramp is so smooth.
        // At half size red changes by about 1.6 per pixel across, so a sideways shift of one pixel
        // adds only about 0.5 to the mean over three channels, well under 3.0. Comparing the
        // centres of the dark square catches it.
        const QPointF shift = squareDrawn / darkDrawn - squareExpected / darkExpected;
        EXPECT_LT(std::abs(shift.x()), 0.5) << c.name;
        EXPECT_LT(std::abs(shift.y()), 0.5) << c.name;
    }
}
