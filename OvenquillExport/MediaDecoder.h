#pragma once

// Reading movie and audio files: what a file holds (its tracks, sizes,
// orientation and durations), its pictures decoded at given times and its
// sound decoded to 48 kHz stereo.
//
// Files are opened through the local file protocol only, and only as one of a
// fixed list of container formats (QuickTime/MPEG-4, Matroska/WebM, MP3, WAV,
// AAC, FLAC, Ogg, AIFF, CAF), so a file can never make the reader open another
// file or a network address. A cover picture attached to an audio file is not a
// video track.

#include "OvenquillExport/FFmpegSupport.h"

#include <QImage>
#include <QTransform>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ovenquill {

// A media file could not be opened, read or decoded. what() names the file (as
// the caller named it, usually a package-relative path) and the problem.
class MediaError : public std::runtime_error {
public:
    enum class Kind {
        notFound,    // no file at the path
        notMedia,    // not an audio or video file of a supported format
        noTrack,     // no track of the kind asked for
        unreadable,  // damaged, cut short, or not decodable
    };

    MediaError(const std::string& fileName, const std::string& problem, Kind kind = Kind::unreadable);
    Kind kind() const { return kind_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& problem() const { return problem_; }

private:
    Kind kind_;
    std::string fileName_;
    std::string problem_;
};

struct VideoTrackInfo {
    int width = 0;  // coded picture size in pixels
    int height = 0;
    double pixelAspect = 1.0;  // width of one pixel relative to its height
    // The transform that turns the picture upright (the display matrix of the
    // file), applied to the natural size; identity when the file has none.
    QTransform preferredTransform;
    double frameRate = 0.0;  // nominal frames per second, 0 when unknown
    double duration = 0.0;   // seconds, 0 when unknown

    double naturalWidth() const { return width * pixelAspect; }
    double naturalHeight() const { return height; }
};

struct AudioTrackInfo {
    int sampleRate = 0;
    int channels = 0;
    double duration = 0.0;  // seconds, 0 when unknown
};

struct MediaInfo {
    std::optional<VideoTrackInfo> video;  // the first video track
    std::optional<AudioTrackInfo> audio;  // the first audio track
    double duration = 0.0;                // the whole file, seconds
};

// The largest picture the reader accepts, per side and in total.
inline constexpr int maxPictureSide = 16384;
inline constexpr int64_t maxPicturePixels = 8192LL * 8192LL;

// Reads what a file holds. Throws MediaError when it cannot be opened as a
// supported media file.
MediaInfo probeMedia(const std::filesystem::path& file, const std::string& displayName);

// Decodes the pictures of the first video track of a file, moving forward
// through it and seeking only when asked for an earlier time or a time far
// ahead.
class VideoFrameReader {
public:
    // Throws MediaError when the file cannot be opened or has no decodable
    // video track.
    VideoFrameReader(const std::filesystem::path& file, std::string displayName, int decoderThreads = 0);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    const VideoTrackInfo& info() const { return info_; }

    // The picture shown at `seconds` of the media's own time: the last frame
    // whose time is not after it, or the first frame when `seconds` comes
    // before every frame. Null when the track holds no decodable frame.
    // Throws MediaError when reading the file fails.
    ffmpeg::SharedFrame frameAt(double seconds);

private:
    struct Decoded {
        ffmpeg::SharedFrame frame;
        double time = 0.0;
    };
    void seek(double seconds);
    bool decodeNext(Decoded& out);
    // Whether a key frame lies after `from` and not after `to`, by the
    // file's index (false when it has none).
    bool keyFrameBetween(double from, double to) const;
    // Decoding forward to `target`: pictures nothing refers to are left
    // undecoded when a later picture not after the target is already read.
    void skipTowards(double target);
    void chooseSkip(const AVPacket& packet);

    std::string name_;
    ffmpeg::InputPtr input_;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr scratch_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    VideoTrackInfo info_;
    Decoded previous_, current_, pending_;
    bool started_ = false;
    bool drained_ = false;   // the decoder has given its last frame
    bool flushing_ = false;  // the end of the file was reached
    double lastTime_ = 0.0;
    bool canSkip_ = false;            // the decoder can leave out pictures nothing refers to
    double skipTarget_ = -1.0;        // while skipping: the time decoded towards; negative: not skipping
    double latestReadBefore_ = -1.0;  // the latest picture time read, not after skipTarget_
    bool skipped_ = false;            // pictures were left out since the last one returned
};

// Decodes the sound of the first audio track of a file as interleaved 32-bit
// float stereo at 48 kHz, addressed by sample position on the file's timeline
// (position 0 is time 0).
class AudioSampleReader {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Throws MediaError when the file cannot be opened or has no decodable
    // audio track.
    AudioSampleReader(const std::filesystem::path& file, std::string displayName);
    ~AudioSampleReader();
    AudioSampleReader(const AudioSampleReader&) = delete;
    AudioSampleReader& operator=(const AudioSampleReader&) = delete;

    const AudioTrackInfo& info() const { return info_; }

    // Writes `count` stereo samples starting at sample `start` into `out`
    // (2 × count floats). Positions before the first or after the last
    // decoded sample are silence. Reading on from where the last read ended
    // is cheap; other positions seek. Throws MediaError when reading fails.
    void read(int64_t start, int count, float* out);

private:
    void seek(int64_t start);
    bool decodeMore();
    void resetResampler();
    int64_t bufferEnd() const { return bufferStart_ + static_cast<int64_t>(buffer_.size() / channels); }

    std::string name_;
    ffmpeg::InputPtr input_;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    ffmpeg::ResamplerPtr resampler_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    AudioTrackInfo info_;
    std::vector<float> buffer_;
    int64_t bufferStart_ = 0;
    int64_t nextRead_ = 0;
    bool positioned_ = false;
    bool ended_ = false;
    bool flushing_ = false;
};

// Decodes the first audio track of a file once from its start to its end,
// one decoded buffer at a time, as interleaved signed 16-bit samples at the
// track's own rate and channel count (nothing is resampled or mixed, so the
// samples are the track's own at 16 bits).
class AudioBufferReader {
public:
    // Throws MediaError when the file cannot be opened or has no decodable
    // audio track.
    AudioBufferReader(const std::filesystem::path& file, std::string displayName);
    ~AudioBufferReader();
    AudioBufferReader(const AudioBufferReader&) = delete;
    AudioBufferReader& operator=(const AudioBufferReader&) = delete;

    const AudioTrackInfo& info() const { return info_; }

    // Replaces `samples` with the next decoded buffer; false once the track
    // has ended. A packet the decoder refuses is skipped. Throws MediaError
    // when reading the file fails part-way (what was delivered until then
    // stands).
    bool next(std::vector<int16_t>& samples);
    // The seconds of sound delivered so far.
    double secondsDelivered() const { return secondsDelivered_; }

private:
    bool convert(const AVFrame& frame, std::vector<int16_t>& samples);

    std::string name_;
    ffmpeg::InputPtr input_;
    ffmpeg::CodecContextPtr codec_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    ffmpeg::ResamplerPtr resampler_;
    int resamplerFormat_ = -1;  // the sample format, rate and channels the resampler was made for
    int resamplerRate_ = 0;
    int resamplerChannels_ = 0;
    int stream_ = -1;
    AudioTrackInfo info_;
    double secondsDelivered_ = 0;
    bool flushing_ = false;
    bool ended_ = false;
};

// Converts decoded pictures to 32-bit premultiplied ARGB images of the same
// pixel size, taking the picture's colour matrix and range from its tags.
// One converter per thread.
class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Fills `image` (reallocated when its size or format differs).
    void toImage(const AVFrame& frame, QImage& image);

    // Converts at least the part `area` of the picture (in its pixels) and
    // returns the part converted, which `image` then holds from its top-left
    // corner: the part is aligned to the picture's chroma samples and rounded
    // up in size so that the converter rarely has to be set up again.
    QRect toImage(const AVFrame& frame, QImage& image, const QRect& area);

    // The same, with the part scaled by `scaleX` × `scaleY` (each in (0, 1])
    // in the same pass: `image` then holds the part at that scale, its size
    // the part's rounded up.
    QRect toImage(const AVFrame& frame, QImage& image, const QRect& area, double scaleX, double scaleY);

    // Converts the part `part` of the picture (in its pixels; its edges
    // rounded to the nearest whole chroma samples) scaled to fill `target`
    // of `image` exactly, in one pass, leaving the rest of `image` as it was.
    // `image` must be a premultiplied ARGB32 image that holds `target`.
    // Returns false, converting nothing, when the picture cannot be cropped
    // (a packed or hardware format) or the rounded part is empty.
    bool toArea(const AVFrame& frame, const QRectF& part, QImage& image, const QRect& target);

private:
    // Sets the converter up for `frame`'s format and colours, from w × h
    // pixels to outW × outH BGRA ones.
    void prepare(const AVFrame& frame, int w, int h, int outW, int outH);

    ffmpeg::ScalerPtr context_;
};

}  // namespace ovenquill
