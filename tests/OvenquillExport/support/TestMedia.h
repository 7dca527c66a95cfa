#pragma once

// Small media files made at test time, and probes of rendered files.

#include "OvenquillExport/FFmpegSupport.h"

#include <QColor>
#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill::testing {

namespace fs = std::filesystem;

// A temporary folder removed at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct TestMovie {
    int width = 160;
    int height = 90;
    int frameRate = 30;
    int frames = 30;
    // Paints frame n; the default paints solid grey.
    std::function<void(QImage&, int)> paint;
    // The display matrix (a, b, c, d, tx, ty) as a phone writes it; none by default.
    std::optional<std::array<double, 6>> displayMatrix;
    bool audio = false;
    double toneHz = 440.0;
    double toneAmplitude = 0.5;
    int audioSampleRate = 48000;
    int audioChannels = 2;
    std::string muxer = "mov";  // "mov", "mp4", "matroska"
};

// The display matrix of a phone held upright: the stored landscape picture is
// turned a quarter turn clockwise. `storedHeight` is the stored picture's height.
std::array<double, 6> portraitDisplayMatrix(int storedHeight);

void writeMovie(const fs::path& file, const TestMovie& movie);

struct TestAudio {
    double seconds = 1.0;
    double toneHz = 440.0;
    double amplitude = 0.5;
    int sampleRate = 48000;
    int channels = 2;
    std::string muxer = "mp4";  // "mp4" (AAC) or "wav" (16-bit PCM)
    // Amplitude over time (seconds → factor); constant 1 by default.
    std::function<double(double)> envelope;
    // Attach a cover picture (an MPEG-4 file only).
    bool coverPicture = false;
};

void writeAudio(const fs::path& file, const TestAudio& audio);

// Paints a whole frame in one colour.
std::function<void(QImage&, int)> solid(QColor colour);
// Paints the left and right halves of a frame in two colours.
std::function<void(QImage&, int)> halves(QColor left, QColor right);
// Paints frame n in colours[n × colours.size() / frames] (equal runs).
std::function<void(QImage&, int)> sequence(std::vector<QColor> colours, int frames);

struct ProbedVideo {
    std::string videoCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0;      // average frame rate of the video stream
    int frameCount = 0;        // packets of the video stream
    double videoDuration = 0;  // seconds
    std::string pixelFormat;
    std::string colourPrimaries;
    std::string colourTransfer;
    std::string colourSpace;
    int64_t bitRate = 0;  // of the whole file
    std::optional<std::string> audioCodec;
    int audioSampleRate = 0;
    int audioChannels = 0;
    double audioDuration = 0;
    bool indexBeforeData = false;  // 'moov' comes before 'mdat'
};

ProbedVideo probe(const fs::path& file);

// The picture of a file at a time, upright as stored (no display matrix).
QImage frameAt(const fs::path& file, double seconds);

// The average colour of a square of `size` pixels centred on (x, y), as RGB.
QColor averageColour(const QImage& image, int x, int y, int size = 5);

// Whether two colours are within `tolerance` on each of R, G and B.
bool near(QColor a, QColor b, int tolerance = 16);
std::string describe(QColor c);

// Root mean square level of the sound between two times (both channels).
double audioLevel(const fs::path& file, double from, double to);

// Decoded-looking footage of width × height: a smooth colour ramp, BT.709
// limited-range 4:2:0.
ffmpeg::FramePtr smoothRampFootage(int width, int height);

}  // namespace ovenquill::testing
