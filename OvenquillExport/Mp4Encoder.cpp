/*
 * Encodes pictures and optional stereo sound into an MP4 through FFmpeg, building it in a
 * temporary file that takes the destination's name only when it is whole. The constructor opens
 * the encoders and writes the header; pictures and samples then pass through one shared
 * send-and-receive routine into the muxer. Completing drains the encoders, writes the trailer and
 * frees the FFmpeg contexts, and committing renames the file, so the two must come in that order.
 * A separate converter turns Qt images into the YUV 4:2:0 frames the video encoder takes.
 */
#include "OvenquillExport/Mp4Encoder.h"

#include "OvenquillCore/ShownName.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/Raster.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;
using namespace ffmpeg;

namespace {

// Samples per channel in one AAC frame. The encoder takes blocks of exactly this size and accepts
// a shorter one only as the last.
constexpr int audioFrameSize = 1024;

// Creates an empty, uniquely named file in the destination's own folder, so that the later rename
// stays within one file system. For "clips/a.mp4" the pattern is "clips/.a.mp4.partial-XXXXXX",
// whose six X's mkstemp fills in. mkstemp makes the file readable by its owner alone, hence the
// change of mode, which the finished video keeps. Removing the file is up to the caller.
fs::path makeTemporaryFile(const fs::path& destination) {
    fs::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    std::string file = ".";
    file += destination.filename().string();
    file += ".partial-XXXXXX";
    std::string pattern = (folder / file).string();
    // mkstemp writes the chosen name back into its argument, so it needs a mutable,
    // null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    // The file alone is named: the folder it is made in may be a hidden one
    // of the caller's that the user never chose.
    if (fd < 0)
        throw EncodeError("The video file \u201C" + shownName(destination.filename().string()) +
                          "\u201D cannot be created: " + std::strerror(errno) + ".");
    ::fchmod(fd, 0644);
    ::close(fd);
    return fs::path(name.data());
}

}  // namespace

// Shares three quarters of the cores among encoders running side by side, within 2 to 16 threads
// each. With 16 cores and two encoders, 16 * 3 / 4 / 2 gives 6; with 4 cores and three encoders
// the share is 1 and is raised to 2. An unknown core count, reported as 0, is taken as 1, and zero
// encoders as one.
int Mp4Encoder::threadsFor(std::size_t encoders) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned share = cores * 3 / 4 / static_cast<unsigned>(std::max<std::size_t>(encoders, 1));
    return static_cast<int>(std::clamp(share, 2u, 16u));
}

Mp4Encoder::Mp4Encoder(const fs::path& destination, const Mp4EncoderSettings& settings)
    : destination_(destination), settings_(settings) {
    // In 4:2:0 each chroma sample covers 2×2 pixels, so both sides must be even: 1920×1080 passes,
    // 1921×1080 throws.
    if (settings_.width < 2 || settings_.height < 2 || settings_.width % 2 || settings_.height % 2 ||
        settings_.frameRate <= 0)
        throw EncodeError("The video size " + std::to_string(settings_.width) + "×" + std::to_string(settings_.height) +
                          " cannot be encoded.");
    quietLibraryLog();
    settings_.videoBitrate = std::clamp(settings_.videoBitrate, minimumVideoBitrate, maximumVideoBitrate);
    packet_ = makePacket();

    // Both encoders are looked up before the temporary file is made, so a missing one leaves
    // nothing on disk.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) throw EncoderUnavailableError("The H.264 encoder (libx264) is not available.");
    if (settings_.audio && !avcodec_find_encoder(AV_CODEC_ID_AAC))
        throw EncoderUnavailableError("The AAC encoder is not available.");

    temporary_ = makeTemporaryFile(destination_);
    try {
        std::string url = fileUrl(fs::absolute(temporary_).string());
        AVFormatContext* made = nullptr;
        int result = avformat_alloc_output_context2(&made, nullptr, "mp4", url.c_str());
        output_.reset(made);
        if (result < 0 || !output_) throw EncodeError("The MP4 writer cannot start: " + errorText(result) + ".");
        // The context frees this string with FFmpeg's own allocator, so it has to be an av_strdup
        // copy rather than a literal.
        output_->protocol_whitelist = av_strdup("file");
        // Streams must exist before the header is written, because the header fixes the set of
        // tracks.
        openVideo();
        if (settings_.audio) openAudio();
        result = avio_open(&output_->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) throw EncodeError("The video file cannot be written: " + errorText(result) + ".");
        // With faststart the muxer moves the index ahead of the media data while writing the
        // trailer, so playback can begin before the whole file has been read.
        Options options{{"movflags", "+faststart"}};
        result = avformat_write_header(output_.get(), options.get());
        if (result < 0) throw EncodeError("The video file cannot be written: " + errorText(result) + ".");
        headerWritten_ = true;
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the temporary
        // file is removed here.
        release();
        std::error_code ec;
        fs::remove(temporary_, ec);
        throw;
    }
}

// Unless the rename succeeded, the temporary file is deleted, so an abandoned or cancelled export
// leaves whatever stood at the destination untouched.
Mp4Encoder::~Mp4Encoder() {
    release();
    if (!finished_) {
        std::error_code ec;
        fs::remove(temporary_, ec);
    }
}

// The streams belong to the output context, so videoStream_ and audioStream_ dangle after this.
// The write methods therefore check completed_ before touching them. Calling it again does no
// harm.
void Mp4Encoder::release() {
    video_.reset();
    audio_.reset();
    output_.reset();
}

void Mp4Encoder::openVideo() {
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    video_.reset(avcodec_alloc_context3(encoder));
    if (!video_) throw std::bad_alloc();
    AVCodecContext* c = video_.get();
    c->width = settings_.width;
    c->height = settings_.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, which lets writeVideo use a plain frame counter as the timestamp.
    c->time_base = AVRational{1, settings_.frameRate};
    c->framerate = AVRational{settings_.frameRate, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->bit_rate = settings_.videoBitrate;
    // Peaks may reach twice the average rate, and the buffer holds one second at that peak:
    // 8,000,000 bit/s gives a 16,000,000 bit/s ceiling and a 16,000,000-bit buffer. The buffer
    // field is an int, hence the cap.
    c->rc_max_rate = settings_.videoBitrate * 2;
    c->rc_buffer_size = static_cast<int>(std::min<int64_t>(settings_.videoBitrate * 2, INT32_MAX));
    // At most two seconds between key frames, for instance 60 frames at 30 per second, which
    // bounds how far a player must decode after seeking.
    c->gop_size = settings_.frameRate * 2;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_count = settings_.encoderThreads > 0 ? settings_.encoderThreads : threadsFor(1);
    // MP4 keeps the codec's parameter sets in the file header, not in the stream. The flag takes
    // effect only if set before avcodec_open2.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", x264Preset, 0);
    av_opt_set(c->priv_data, "profile", "high", 0);
    av_opt_set_int(c->priv_data, "rc-lookahead", x264Lookahead, 0);
    av_opt_set(c->priv_data, "x264-params", x264Params, 0);
    int result = avcodec_open2(c, encoder, nullptr);
    if (result < 0) throw EncodeError("The H.264 encoder refused the settings: " + errorText(result) + ".");
    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!videoStream_) throw std::bad_alloc();
    // Copied after opening, since only then does the codec context hold the header data the track
    // needs.
    avcodec_parameters_from_context(videoStream_->codecpar, c);
    videoStream_->time_base = c->time_base;
    videoStream_->avg_frame_rate = c->framerate;
    videoStream_->r_frame_rate = c->framerate;
}

void Mp4Encoder::openAudio() {
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    audio_.reset(avcodec_alloc_context3(encoder));
    if (!audio_) throw std::bad_alloc();
    AVCodecContext* c = audio_.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = audioSampleRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = 192'000;
    c->time_base = AVRational{1, audioSampleRate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(c, encoder, nullptr);
    if (result < 0) throw EncodeError("The AAC encoder refused the settings: " + errorText(result) + ".");
    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!audioStream_) throw std::bad_alloc();
    avcodec_parameters_from_context(audioStream_->codecpar, c);
    audioStream_->time_base = c->time_base;
}

// Allocates a frame in the size and format the encoder was opened with. Its pixels are
// uninitialised until the caller fills them.
FramePtr Mp4Encoder::makeVideoFrame() const {
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings_.width;
    frame->height = settings_.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    return frame;
}

// Sends one frame and writes out every packet the encoder has ready, which may be none, as it can
// hold frames back. A null frame starts the draining, after which that encoder takes no more
// input. EAGAIN means it wants another frame, and EOF that it is empty; both end the loop
// normally.
void Mp4Encoder::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) throw EncodeError("Encoding failed: " + errorText(result) + ".");
    for (;;) {
        result = avcodec_receive_packet(codec, packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        if (result < 0) throw EncodeError("Encoding failed: " + errorText(result) + ".");
        // The muxer may replace a stream's time base when the header is written, so timestamps are
        // converted: tick 3 at 1/30 becomes 1536 at 1/15360.
        av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, so packet_ can be
        // reused on the next turn.
        result = av_interleaved_write_frame(output_.get(), packet_.get());
        if (result < 0) throw EncodeError("The video file cannot be written: " + errorText(result) + ".");
    }
}

// Pictures must arrive in display order, one per frame interval, since time comes only from the
// count: at 25 frames per second the picture numbered 50 is shown at 2 s.
void Mp4Encoder::writeVideo(AVFrame* frame) {
    if (finished_ || completed_) throw EncodeError("The video file is already complete.");
    frame->pts = videoFrames_++;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    // Clears any picture type left on the frame, so the encoder itself decides which frames become
    // key frames.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    encode(video_.get(), videoStream_, frame);
}

// Takes `count` stereo samples off the front of pendingAudio_, which must hold at least 2 ×
// `count` floats, and splits the interleaved pairs into the separate left and right planes the AAC
// encoder expects.
void Mp4Encoder::encodeAudioBlock(int count) {
    FramePtr frame = makeFrame();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = count;
    frame->sample_rate = audioSampleRate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&frame->ch_layout, &stereo);
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    auto* left = reinterpret_cast<float*>(frame->data[0]);
    auto* right = reinterpret_cast<float*>(frame->data[1]);
    const float* in = pendingAudio_.data();
    for (int i = 0; i < count; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
    }
    pendingAudio_.erase(pendingAudio_.begin(), pendingAudio_.begin() + 2 * count);
    // The timestamp is the number of samples sent earlier, so the second full block starts at
    // 1024.
    frame->pts = audioSamples_;
    audioSamples_ += count;
    encode(audio_.get(), audioStream_, frame.get());
}

// Collects interleaved samples and encodes each full block, keeping the rest for the next call:
// 3000 samples yield two blocks and leave 952 waiting. Without an audio track the samples are
// silently dropped.
void Mp4Encoder::writeAudio(const float* samples, int count) {
    if (!audio_ || count <= 0) return;
    if (finished_ || completed_) throw EncodeError("The video file is already complete.");
    pendingAudio_.insert(pendingAudio_.end(), samples, samples + static_cast<std::size_t>(count) * 2);
    while (pendingAudio_.size() >= static_cast<std::size_t>(audioFrameSize) * 2) encodeAudioBlock(audioFrameSize);
}

void Mp4Encoder::finish(std::stop_token stop) {
    if (finished_) return;
    complete();
    // Draining the encoders takes a while; a stop that came meanwhile keeps
    // the earlier file (the temporary one goes with the encoder).
    throwIfCancelled(stop);
    commit();
}

// Flushes both encoders, finishes the file under its temporary name and closes it. The destination
// is not touched yet, and later writes of pictures are refused. Repeated calls do nothing.
void Mp4Encoder::complete() {
    if (completed_ || finished_) return;
    if (audio_) {
        // The leftover is under 1024 samples, and a short block must be the last, so it goes in
        // just before the drain.
        if (!pendingAudio_.empty()) encodeAudioBlock(static_cast<int>(pendingAudio_.size() / 2));
        encode(audio_.get(), audioStream_, nullptr);
    }
    encode(video_.get(), videoStream_, nullptr);
    int result = av_write_trailer(output_.get());
    if (result < 0) throw EncodeError("The video file cannot be completed: " + errorText(result) + ".");
    // Closing flushes buffered bytes, so a write error such as a full disk may surface only here.
    result = avio_closep(&output_->pb);
    if (result < 0) throw EncodeError("The video file cannot be completed: " + errorText(result) + ".");
    // The data is synced before commit() renames the file, so that the final name is not given to
    // contents still waiting in the system's cache.
    int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    completed_ = true;
    release();
}

// The rename replaces an existing destination in a single step, so other programs see either the
// old file or the whole new one. If it fails, finished_ stays false and the destructor still
// removes the temporary file.
void Mp4Encoder::commit() {
    if (finished_) return;
    if (!completed_) throw EncodeError("The video file is not complete yet.");
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
        throw EncodeError("The finished video \u201C" + shownName(destination_.filename().string()) +
                          "\u201D cannot be put in place: " + std::strerror(errno) + ".");
    finished_ = true;
}

// --- YuvConverter ----------------------------------------------------------------

YuvConverter::~YuvConverter() = default;

// Fills `frame` from the image, scaling to the frame's size when the two differ.
void YuvConverter::convert(const QImage& given, AVFrame* frame) {
    // The encoder may still hold a reference to this frame's buffers from an earlier picture; this
    // gives the frame its own copy in that case, so the queued picture is not overwritten.
    if (av_frame_make_writable(frame) < 0) throw std::bad_alloc();
    const bool direct = given.format() == QImage::Format_ARGB32_Premultiplied ||
                        given.format() == QImage::Format_RGB32 || given.format() == QImage::Format_ARGB32;
    if (direct && given.width() == frame->width && given.height() == frame->height && frame->width % 2 == 0 &&
        frame->height % 2 == 0 && frame->format == AV_PIX_FMT_YUV420P) {
        // The usual case, the output picture at the encoder's size: converted
        // straight into the encoder's frame.
        raster::toYuv420(given, {frame->data[0], frame->data[1], frame->data[2]},
                         {frame->linesize[0], frame->linesize[1], frame->linesize[2]});
        return;
    }

    // Any other picture goes through libswscale, which reads whole blocks of
    // 16 pixels: an image without padded rows is copied into one that has them.
    QImage padded;
    // Sixteen pixels of 4 bytes make 64. A row of 400 bytes leaves a remainder of 16 and is
    // copied; one of 448 is used as it is.
    if (given.bytesPerLine() % 64 != 0 || given.format() != QImage::Format_ARGB32_Premultiplied) {
        padded = raster::makeImage(given.width(), given.height());
        QImage converted = given.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Copied row by row because the two images can differ in bytes per line.
        for (int y = 0; y < given.height(); ++y)
            std::memcpy(padded.scanLine(y), converted.constScanLine(y), static_cast<std::size_t>(given.width()) * 4);
    }
    const QImage& image = padded.isNull() ? given : padded;
    const int w = image.width();
    const int h = image.height();
    // sws_getCachedContext frees the context it is given when it makes a new one.
    context_.reset(sws_getCachedContext(context_.release(), w, h, AV_PIX_FMT_BGRA, frame->width, frame->height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                                        nullptr));
    if (!context_) throw EncodeError("The picture format cannot be converted.");
    // Full-range RGB goes to limited-range BT.709, matching the tags writeVideo puts on the frame,
    // so white becomes luma 235. The last three values are neutral brightness, contrast and
    // saturation, with 1 << 16 standing for 1.0.
    sws_setColorspaceDetails(context_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
                             0, 0, 1 << 16, 1 << 16);
    const uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    int srcStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(context_.get(), src, srcStride, 0, h, frame->data, frame->linesize);
}

}  // namespace ovenquill
