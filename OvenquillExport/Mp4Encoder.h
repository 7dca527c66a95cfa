#pragma once

// Writing finished videos: H.264 (libx264, 4:2:0, BT.709) at a constant frame
// rate with optional AAC stereo sound at 48 kHz, in an MPEG-4 file whose index
// comes first so that it plays while it downloads.
//
// The file is written under a hidden temporary name beside the destination and
// moved over the destination only when it is complete; until then an earlier
// file at the destination stays as it was. An encoder destroyed before
// finish() removes its temporary file.

#include "OvenquillExport/FFmpegSupport.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace ovenquill {

// Encoding or writing the file failed; what() says why.
class EncodeError : public std::runtime_error {
public:
    explicit EncodeError(const std::string& message) : std::runtime_error(message) {}
};

// No H.264 or AAC encoder is available.
class EncoderUnavailableError : public std::runtime_error {
public:
    explicit EncoderUnavailableError(const std::string& message) : std::runtime_error(message) {}
};

struct Mp4EncoderSettings {
    int width = 0;  // even, at least 2
    int height = 0;
    int64_t videoBitrate = 12'000'000;  // bits per second, bounded to the supported range
    bool audio = true;                  // write an AAC track
    int frameRate = 30;
    // Frame threads of the H.264 encoder, each of which holds pictures of its
    // own; 0 for Mp4Encoder::threadsFor(1).
    int encoderThreads = 0;
};

// Bit rates outside this range are brought into it.
inline constexpr int64_t minimumVideoBitrate = 100'000;
inline constexpr int64_t maximumVideoBitrate = 200'000'000;

class Mp4Encoder {
public:
    static constexpr int audioSampleRate = 48000;
    static constexpr int audioChannels = 2;
    // The libx264 speed preset of every export.
    static constexpr const char* x264Preset = "veryfast";
    // The frames the rate control looks ahead, and the frames the lookahead
    // thread runs ahead of the encoding threads: each held frame costs about
    // 6 MB at 1080x1920, and the preset's 10 and automatic sync (one per
    // frame thread and B-frame) held far more than they gained.
    static constexpr int x264Lookahead = 5;
    static constexpr const char* x264Params = "sync-lookahead=1";

    // The frame threads for each of `encoders` encoders running side by
    // side: three quarters of the cores, shared, at least 2 each. Each frame
    // thread holds pictures of its own (tens of MB at 1080p); the encoder's
    // own choice (one and a half per core for every encoder) multiplies the
    // memory side by side and gains little speed.
    static int threadsFor(std::size_t encoders);

    // Creates the temporary file and starts both encoders. Throws
    // EncoderUnavailableError when an encoder is missing, EncodeError when the
    // file cannot be created or the encoders refuse the settings.
    Mp4Encoder(const std::filesystem::path& destination, const Mp4EncoderSettings& settings);
    ~Mp4Encoder();
    Mp4Encoder(const Mp4Encoder&) = delete;
    Mp4Encoder& operator=(const Mp4Encoder&) = delete;

    const Mp4EncoderSettings& settings() const { return settings_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    // A new picture buffer in the encoder's format (yuv420p at the video size).
    ffmpeg::FramePtr makeVideoFrame() const;

    // Encodes `frame` (from makeVideoFrame, filled) as the next picture.
    void writeVideo(AVFrame* frame);

    // Encodes interleaved float stereo samples at 48 kHz, following on from
    // the samples written before. Ignored when the file has no sound.
    void writeAudio(const float* samples, int count);

    // Drains both encoders, completes the file and moves it over the
    // destination. A stop requested before the move throws CancellationError
    // and leaves the destination as it was.
    void finish(std::stop_token stop = {});

    // finish() in two steps, for renders that move several files into place
    // together: complete() drains the encoders and completes the temporary
    // file, commit() then moves it over the destination.
    void complete();
    void commit();

    int64_t videoFramesWritten() const { return videoFrames_; }

private:
    void openVideo();
    void openAudio();
    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    void encodeAudioBlock(int count);
    void release();

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    Mp4EncoderSettings settings_;
    ffmpeg::OutputPtr output_;
    ffmpeg::CodecContextPtr video_;
    ffmpeg::CodecContextPtr audio_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    ffmpeg::PacketPtr packet_;
    std::vector<float> pendingAudio_;
    int64_t videoFrames_ = 0;
    int64_t audioSamples_ = 0;
    bool headerWritten_ = false;
    bool completed_ = false;
    bool finished_ = false;
};

// Converts 32-bit premultiplied ARGB pictures of opaque content to the
// encoder's BT.709 limited-range yuv420p (each chroma sample from the mean of
// its 2 × 2 pixels). One converter per thread.
class YuvConverter {
public:
    YuvConverter() = default;
    ~YuvConverter();
    YuvConverter(const YuvConverter&) = delete;
    YuvConverter& operator=(const YuvConverter&) = delete;

    // `frame` must be a yuv420p buffer of the image's size.
    void convert(const QImage& image, AVFrame* frame);

private:
    ffmpeg::ScalerPtr context_;
};

}  // namespace ovenquill
