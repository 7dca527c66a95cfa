/*
 * Opens local media files with FFmpeg and turns them into track facts, pictures by time, sound
 * samples and BGRA images. Probing and the three readers open their file through openInput and
 * take the first fitting track; the readers then also open a decoder and pull frames by feeding it
 * packets until it gives one out. Each reader owns its demuxer, decoder, packet and end-of-file
 * flags, and a seek has to reset the decoder, those flags and the buffered frames or samples
 * together. The image converter stands apart: it takes a decoded frame and keeps one scaling
 * context between calls, set up anew for the colours of each frame.
 */
#include "OvenquillExport/MediaDecoder.h"

#include "OvenquillExport/Raster.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

// QImage's ARGB32 is a 32-bit word in the machine's byte order, while the converter writes the
// bytes B, G, R, A; the two agree only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "ARGB32 images are read as BGRA bytes");

namespace ovenquill {

namespace fs = std::filesystem;
using namespace ffmpeg;

// `problem` is a clause without capital or full stop, since it is set into a sentence: "it has no
// audio track" for a.mov reads "The media file a.mov could not be read: it has no audio track."
MediaError::MediaError(const std::string& fileName, const std::string& problem, Kind kind)
    : std::runtime_error("The media file " + fileName + " could not be read: " + problem + "."),
      kind_(kind),
      fileName_(fileName),
      problem_(problem) {}

namespace {

// Demuxer names accepted when opening a file.
constexpr const char* formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mp3,wav,aac,flac,ogg,aiff,caf";

// Opens in two passes: a plain byte reader finds out the format, then the demuxer opens the file
// with that format given. `name` appears only in errors; the file is reached through `file`. The
// result has its stream details filled in, ready for firstStream().
InputPtr openInput(const fs::path& file, const std::string& name) {
    quietLibraryLog();
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (ec) throw MediaError(name, "its location cannot be resolved");
    auto status = fs::status(absolute, ec);
    if (ec || !fs::exists(status)) throw MediaError(name, "the file does not exist", MediaError::Kind::notFound);
    // Directories, pipes and devices are turned away before anything is read, as opening a pipe
    // could block.
    if (!fs::is_regular_file(status)) throw MediaError(name, "it is not a regular file");

    const std::string url = fileUrl(absolute.string());
    // Recognise the format first, so that a file of a known kind that cannot
    // be opened is reported as damaged rather than as not being media.
    Options ioOptions{{"protocol_whitelist", "file"}};
    AVIOContext* opened = nullptr;
    int result = avio_open2(&opened, url.c_str(), AVIO_FLAG_READ, nullptr, ioOptions.get());
    // Owned before the result is looked at, so the throws further down also close it.
    IoContextPtr probe(opened);
    // The file may have gone or changed since the status check, so a missing one is told apart
    // here again.
    if (result < 0) {
        if (result == AVERROR(EACCES)) throw MediaError(name, "permission was denied");
        if (result == AVERROR(ENOENT)) throw MediaError(name, "the file does not exist", MediaError::Kind::notFound);
        throw MediaError(name, "it cannot be opened (" + errorText(result) + ")");
    }
    const AVInputFormat* format = nullptr;
    result = av_probe_input_buffer2(probe.get(), &format, url.c_str(), nullptr, 0, 0);
    // The probe's handle is closed here, whatever it found; the demuxer opens the file by its own.
    probe.reset();
    // A demuxer's name can itself be a list, such as "matroska,webm", so the two lists are matched
    // for a common entry instead of comparing strings. A result of zero means none.
    if (result < 0 || !format || av_match_list(format->name, formatWhitelist, ',') <= 0)
        throw MediaError(name, "it is not a supported audio or video file", MediaError::Kind::notMedia);

    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    // The protocol list also binds what the demuxer opens by itself, so a container that refers to
    // other files cannot lead to a network address.
    Options options{{"protocol_whitelist", "file"}, {"format_whitelist", formatWhitelist}};
    result = avformat_open_input(&context, url.c_str(), format, options.get());
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        if (result == AVERROR(EACCES)) throw MediaError(name, "permission was denied");
        throw MediaError(name, "the file is damaged or incomplete (" + errorText(result) + ")");
    }
    // Owned only from here on: an owner made before the open would free the context a second time
    // after a failure.
    InputPtr input(context);
    // Reads some packets ahead to fill in what the headers leave out, such as picture size, frame
    // rate or channel layout; videoInfo() and audioInfo() rely on it.
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) throw MediaError(name, "its contents are damaged (" + errorText(result) + ")");
    return input;
}

// Gives the index of the first track of `type`, or -1 when there is none.
int firstStream(const AVFormatContext* input, AVMediaType type) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        if (s->codecpar->codec_type != type) continue;
        // Cover art is stored as a video stream of one picture. Passing over it makes a song with
        // artwork count as having no video.
        if (type == AVMEDIA_TYPE_VIDEO && (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        return static_cast<int>(i);
    }
    return -1;
}

// Converts a timestamp in units of `tb`: 45000 at 1/90000 is 0.5 s. The product is taken in
// double, so a large timestamp cannot overflow. AV_NOPTS_VALUE has to be sorted out by the caller,
// as it would come out as a huge negative time.
double seconds(int64_t ts, AVRational tb) { return static_cast<double>(ts) * tb.num / tb.den; }

// The track's own length comes first, then the container's, which may belong to a longer track; 0
// stands for unknown.
double streamDuration(const AVFormatContext* input, const AVStream* stream) {
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return seconds(stream->duration, stream->time_base);
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        return static_cast<double>(input->duration) / AV_TIME_BASE;
    return 0.0;
}

// Reads the orientation stored with the track, as a phone writes it for a picture held upright.
// The identity is returned when there is none or it cannot be used.
QTransform displayTransform(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return {};
    int32_t m[9];
    std::memcpy(m, data, sizeof m);
    // The entries used are 16.16 fixed point: 65536 is 1.0. A quarter turn stored as 0, 65536,
    // -65536, 0 becomes m11 = 0, m12 = 1, m21 = -1, m22 = 0. The matrix's third column has another
    // scale and is left out.
    auto fixed = [](int32_t v) { return static_cast<double>(v) / 65536.0; };
    QTransform t(fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7]));
    // A determinant near zero would flatten the picture to a line and could not be inverted, so
    // such a matrix is ignored. The quarter turn above has 0 · 0 - 1 · (-1) = 1.
    double det = t.m11() * t.m22() - t.m12() * t.m21();
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return {};
    return t;
}

VideoTrackInfo videoInfo(const AVFormatContext* input, AVStream* stream, const std::string& name) {
    VideoTrackInfo info;
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    // The product is taken in 64 bits, so two large sides cannot wrap round to a small number and
    // pass the limit.
    if (info.width <= 0 || info.height <= 0 || info.width > maxPictureSide || info.height > maxPictureSide ||
        static_cast<int64_t>(info.width) * info.height > maxPicturePixels)
        throw MediaError(name, "its picture size is not supported");
    // The container's pixel shape goes before the codec's when it is set.
    AVRational sar =
        stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio : stream->codecpar->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0) {
        double pa = static_cast<double>(sar.num) / sar.den;
        // A ratio beyond ten to one either way is taken for a broken value and leaves the default:
        // 64:45 gives about 1.42, 1:100 is ignored.
        if (pa > 0.1 && pa < 10.0) info.pixelAspect = pa;
    }
    info.preferredTransform = displayTransform(stream);
    AVRational rate = av_guess_frame_rate(const_cast<AVFormatContext*>(input), stream, nullptr);
    if (rate.num > 0 && rate.den > 0) info.frameRate = static_cast<double>(rate.num) / rate.den;
    info.duration = streamDuration(input, stream);
    return info;
}

AudioTrackInfo audioInfo(const AVFormatContext* input, const AVStream* stream) {
    AudioTrackInfo info;
    info.sampleRate = stream->codecpar->sample_rate;
    info.channels = stream->codecpar->ch_layout.nb_channels;
    info.duration = streamDuration(input, stream);
    return info;
}

// Opens the decoder for one track; `what` names the track in errors. The thread settings must be
// made before avcodec_open2, which starts the threads. A `threads` of 0 lets FFmpeg choose the
// number.
CodecContextPtr openDecoder(const AVStream* stream, const std::string& name, const char* what, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) throw MediaError(name, std::string("its ") + what + " format cannot be decoded");
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    int result = avcodec_parameters_to_context(codec.get(), stream->codecpar);
    if (result < 0) throw MediaError(name, std::string("its ") + what + " track cannot be read");
    // Tells the decoder the unit of the packets' timestamps, which it needs when it moves a
    // frame's time, as for samples trimmed from the start of a sound track.
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = threads;
    // Frame threads hold back pictures, so several packets may go in before the first picture
    // comes out; receiveFrame() keeps feeding until one does.
    if (decoder->type == AVMEDIA_TYPE_VIDEO) codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    result = avcodec_open2(codec.get(), decoder, nullptr);
    if (result < 0)
        throw MediaError(name, std::string("its ") + what + " decoder cannot start (" + errorText(result) + ")");
    return codec;
}

// The first audio track of `input`, the only one read from then on. Throws
// when there is none.
int soundStream(AVFormatContext* input, const std::string& name) {
    const int found = firstStream(input, AVMEDIA_TYPE_AUDIO);
    if (found < 0) throw MediaError(name, "it has no audio track", MediaError::Kind::noTrack);
    // The demuxer may then drop the other tracks' packets early, without handing them out to be
    // thrown away.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != found) input->streams[i]->discard = AVDISCARD_ALL;
    return found;
}

// Reads the next packet of `stream`; false at the end of the file. Throws on a
// read error, which is how a file cut short shows itself.
bool readPacket(AVFormatContext* input, AVPacket* packet, int stream, const std::string& name) {
    for (;;) {
        int result = av_read_frame(input, packet);
        if (result == AVERROR_EOF) return false;
        if (result < 0) {
            // An error met when the byte reader has already reached the end counts as the end of
            // the file, so the frames decoded up to there are kept.
            if (input->pb && avio_feof(input->pb)) return false;
            throw MediaError(name, "the file is damaged or incomplete (" + errorText(result) + ")");
        }
        // The caller now holds the packet's data and must unref it before the next read.
        if (packet->stream_index == stream) return true;
        av_packet_unref(packet);
    }
}

// Receives the decoder's next frame into `frame`, reading the packets of
// `stream` it asks for and flushing it at the end of the file. False once it
// has given its last frame (`drained` is then set). A damaged packet is
// skipped: the decoder recovers at the next key frame. `what` names the track
// in errors ("video", "audio"); `onPacket` sees each packet before it is sent.
template <class OnPacket>
bool receiveFrame(AVCodecContext* codec, AVFormatContext* input, AVPacket* packet, AVFrame* frame, int stream,
                  const std::string& name, const char* what, bool& flushing, bool& drained, OnPacket&& onPacket) {
    const auto failure = [&](int result) {
        return MediaError(name, std::string("its ") + what + " cannot be decoded (" + errorText(result) + ")");
    };
    // Asks for a frame first and sends a packet only when the decoder wants one, since one packet
    // can give no frame, one or several. Once `drained` is set, further calls return false without
    // touching the decoder, until a seek clears both flags and flushes it.
    while (!drained) {
        int result = avcodec_receive_frame(codec, frame);
        if (result == 0) return true;
        // After the flush packet a decoder that wants input has nothing more.
        if (result == AVERROR_EOF || (result == AVERROR(EAGAIN) && flushing)) {
            drained = true;
            break;
        }
        if (result != AVERROR(EAGAIN)) throw failure(result);
        if (readPacket(input, packet, stream, name)) {
            onPacket(*packet);
            result = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            // AVERROR_INVALIDDATA marks a damaged packet, which is passed over; other errors, such
            // as running out of memory, end the reading.
            if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA) throw failure(result);
        } else {
            // The null packet makes the decoder give out the frames it still holds back for
            // reordering. With the flag set, the next request for input means the end, so the null
            // packet is sent only once.
            flushing = true;
            avcodec_send_packet(codec, nullptr);
        }
    }
    return false;
}

}  // namespace

// Reads the track facts without setting up a reader. A missing track is no error here: a file with
// neither comes back with both left empty.
MediaInfo probeMedia(const fs::path& file, const std::string& displayName) {
    InputPtr input = openInput(file, displayName);
    MediaInfo info;
    int v = firstStream(input.get(), AVMEDIA_TYPE_VIDEO);
    if (v >= 0) info.video = videoInfo(input.get(), input->streams[v], displayName);
    int a = firstStream(input.get(), AVMEDIA_TYPE_AUDIO);
    if (a >= 0) info.audio = audioInfo(input.get(), input->streams[a]);
    // The container's length is in microseconds. Without one the longer track decides: 9.8 s of
    // video and 10.1 s of sound give 10.1 s.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        info.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    else
        info.duration = std::max(info.video ? info.video->duration : 0.0, info.audio ? info.audio->duration : 0.0);
    return info;
}

// --- VideoFrameReader --------------------------------------------------------

VideoFrameReader::VideoFrameReader(const fs::path& file, std::string displayName, int decoderThreads)
    : name_(std::move(displayName)) {
    // Nothing is decoded during construction; the first frameAt() decides whether to start at the
    // beginning or to seek.
    input_ = openInput(file, name_);
    stream_ = firstStream(input_.get(), AVMEDIA_TYPE_VIDEO);
    if (stream_ < 0) throw MediaError(name_, "it has no video track", MediaError::Kind::noTrack);
    AVStream* stream = input_->streams[stream_];
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) input_->streams[i]->discard = AVDISCARD_ALL;
    info_ = videoInfo(input_.get(), stream, name_);
    timeBase_ = stream->time_base;
    codec_ = openDecoder(stream, name_, "video", decoderThreads);
    // Both decoders know which pictures are not referred to by others.
    canSkip_ = codec_->codec_id == AV_CODEC_ID_H264 || codec_->codec_id == AV_CODEC_ID_HEVC;
    packet_ = makePacket();
    scratch_ = makeFrame();
}

VideoFrameReader::~VideoFrameReader() = default;

bool VideoFrameReader::decodeNext(Decoded& out) {
    // A negative skipTarget_ means that no skipping is under way, and each packet is then decoded
    // in full.
    const auto chooseSkipFor = [this](const AVPacket& packet) {
        if (skipTarget_ >= 0) chooseSkip(packet);
    };
    if (!receiveFrame(codec_.get(), input_.get(), packet_.get(), scratch_.get(), stream_, name_, "video", flushing_,
                      drained_, chooseSkipFor)) {
        // An empty frame is how frameAt() sees the end of the file, so the old picture must not
        // stay behind.
        out = {};
        return false;
    }
    // Checked for each picture as well as when opening, because a stream can change its size
    // midway.
    if (scratch_->width > maxPictureSide || scratch_->height > maxPictureSide || scratch_->width <= 0 ||
        scratch_->height <= 0 || static_cast<int64_t>(scratch_->width) * scratch_->height > maxPicturePixels) {
        av_frame_unref(scratch_.get());
        throw MediaError(name_, "its picture size is not supported");
    }
    int64_t ts = scratch_->best_effort_timestamp;
    // A picture without a timestamp is put one frame after the last one: at 25 frames a second,
    // 2.00 s is followed by 2.04 s. With no known rate a thirtieth of a second is used.
    double t = ts == AV_NOPTS_VALUE ? lastTime_ + (info_.frameRate > 0 ? 1.0 / info_.frameRate : 1.0 / 30.0)
                                    : seconds(ts, timeBase_);
    lastTime_ = t;
    out.frame = share(scratch_.get());
    out.time = t;
    av_frame_unref(scratch_.get());
    return true;
}

// Looks up the last indexed key frame at or before `to` and tells whether it lies after `from`.
// With key frames at 0, 2 and 4 s, going from 3.0 to 4.5 finds the one at 4, so a seek saves
// decoding from 3 to 4. A file without an index gives false and is decoded onwards.
bool VideoFrameReader::keyFrameBetween(double from, double to) const {
    AVStream* stream = input_->streams[stream_];
    const int64_t ts = static_cast<int64_t>(std::floor(to * timeBase_.den / timeBase_.num));
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, ts, AVSEEK_FLAG_BACKWARD);
    return entry && (entry->flags & AVINDEX_KEYFRAME) && seconds(entry->timestamp, timeBase_) > from;
}

// Starts leaving out pictures on the way to `target`; frameAt() ends it on arrival.
void VideoFrameReader::skipTowards(double target) {
    if (!canSkip_) return;
    // A target before zero is raised to 0, since a negative value means that skipping is off.
    skipTarget_ = std::max(target, 0.0);
    latestReadBefore_ = -1.0;
}

void VideoFrameReader::chooseSkip(const AVPacket& packet) {
    // A picture with a later one at or before the target is not the one
    // asked for; if nothing refers to it either, it need not be decoded.
    bool skip = false;
    if (packet.pts != AV_NOPTS_VALUE) {
        const double t = seconds(packet.pts, timeBase_);
        // Packets come in decoding order, so a later picture is often read first. With a target of
        // 1.00 s, a picture at 0.20 s is read and noted; one at 0.12 s read after it can no longer
        // be the answer. Since only times below a noted one qualify, and noted ones are not past
        // the target, a picture after the target is not left out.
        skip = !(packet.flags & AV_PKT_FLAG_KEY) && t < latestReadBefore_;
        if (t <= skipTarget_ + 1e-6) latestReadBefore_ = std::max(latestReadBefore_, t);
    }
    // AVDISCARD_NONREF still decodes a picture that others refer to, so the ones that follow are
    // not harmed by a skip.
    codec_->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // Notes that a picture may have been left out, which is enough for frameAt() to stop trusting
    // previous_.
    skipped_ = skipped_ || skip;
}

// Goes to the key frame at or before `target` and decodes two pictures from there; the loop in
// frameAt() walks the rest of the way.
void VideoFrameReader::seek(double target) {
    int64_t ts = static_cast<int64_t>(std::floor(target * timeBase_.den / timeBase_.num));
    int result = av_seek_frame(input_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD);
    // No entry at or before the target: asks for a time far below the track's first one, to land
    // on its beginning.
    if (result < 0) result = av_seek_frame(input_.get(), stream_, INT64_MIN / 2, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        // Not seekable: start again from the beginning.
        result = avformat_seek_file(input_.get(), -1, INT64_MIN, 0, 0, 0);
        if (result < 0) throw MediaError(name_, "it cannot be searched (" + errorText(result) + ")");
    }
    // Drops the pictures and references of the old position, and brings a decoder that has reached
    // its end back to taking packets. The flags and the three held pictures belong to the old
    // position too and go with it.
    avcodec_flush_buffers(codec_.get());
    drained_ = false;
    flushing_ = false;
    previous_ = {};
    current_ = {};
    pending_ = {};
    started_ = true;
    // Must come before the first decodeNext(), so that the packets read from the key frame on are
    // already judged against the target.
    skipTowards(target);
    if (decodeNext(current_)) decodeNext(pending_);
}

// Returns the last picture whose time is at or before `t`. current_ is on show until pending_
// begins, and previous_ is kept for a small step back. With current_ at 1.00 and pending_ at 1.04,
// a `t` of 1.03 gives current_; 1.05 moves on by one, and 1.01 after that is served from previous_
// if nothing was left out. Null when no picture could be decoded.
SharedFrame VideoFrameReader::frameAt(double t) {
    constexpr double epsilon = 1e-6;
    if (!std::isfinite(t)) t = 0.0;
    if (!started_) {
        // Within the first second, decoding from the start takes the place of a seek.
        if (t > 1.0) {
            seek(t);
        } else {
            started_ = true;
            if (decodeNext(current_)) decodeNext(pending_);
        }
    } else if (current_.frame && t < current_.time - epsilon) {
        // One picture back needs no seek; anything earlier does.
        if (previous_.frame && t >= previous_.time - epsilon) return previous_.frame;
        seek(t);
    } else if (pending_.frame && t > pending_.time + epsilon) {
        // Far ahead, or past a key frame: seeking decodes less than going on.
        if (t > pending_.time + 2.0 || keyFrameBetween(pending_.time, t))
            seek(t);
        else
            skipTowards(t);
    }
    // At the end of the file pending_ is empty and the loop stops, so times past the end go on
    // showing the last picture.
    while (pending_.frame && pending_.time <= t + epsilon) {
        previous_ = std::move(current_);
        current_ = std::move(pending_);
        pending_ = {};
        decodeNext(pending_);
    }
    // The target is reached: from here on pictures are decoded in full again, as the next call may
    // ask for any of them.
    if (skipTarget_ >= 0) {
        skipTarget_ = -1.0;
        codec_->skip_frame = AVDISCARD_DEFAULT;
    }
    if (skipped_) {
        // A left-out picture may lie between the previous one and this.
        previous_ = {};
        skipped_ = false;
    }
    // After a backward seek that landed on a later key frame, an earlier time
    // shows the first frame decoded.
    return current_.frame;
}

// --- AudioSampleReader ---------------------------------------------------------

AudioSampleReader::AudioSampleReader(const fs::path& file, std::string displayName) : name_(std::move(displayName)) {
    input_ = openInput(file, name_);
    stream_ = soundStream(input_.get(), name_);
    AVStream* stream = input_->streams[stream_];
    info_ = audioInfo(input_.get(), stream);
    timeBase_ = stream->time_base;
    codec_ = openDecoder(stream, name_, "audio", 1);
    // Checked on the opened decoder, whose values are the ones the resampler is set up with.
    if (codec_->sample_rate <= 0 || codec_->sample_rate > 768000 || codec_->ch_layout.nb_channels <= 0 ||
        codec_->ch_layout.nb_channels > 64)
        throw MediaError(name_, "its audio format is not supported");
    packet_ = makePacket();
    frame_ = makeFrame();
    resetResampler();
}

AudioSampleReader::~AudioSampleReader() = default;

// Makes a fresh converter from the decoder's format to interleaved stereo floats at `sampleRate`.
// It is built anew after a seek, because the old one still holds samples from the old position
// that would be mixed into the new.
void AudioSampleReader::resetResampler() {
    resampler_.reset();
    AVChannelLayout inLayout{};
    // Some files give only a number of channels. The resampler needs to know which is which to mix
    // down to stereo, so the usual layout for that number is assumed, such as left and right for
    // two.
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, codec_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &codec_->ch_layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* made = nullptr;
    int result = swr_alloc_set_opts2(&made, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate, &inLayout, codec_->sample_fmt,
                                     codec_->sample_rate, 0, nullptr);
    // Released before the checks, so that the throw below does not leak it.
    av_channel_layout_uninit(&inLayout);
    ResamplerPtr resampler(made);
    if (result < 0 || !resampler || swr_init(resampler.get()) < 0)
        throw MediaError(name_, "its audio format cannot be converted");
    resampler_ = std::move(resampler);
}

// Decodes one more frame and appends its converted samples to buffer_. At the end of the file it
// appends what the resampler holds back, and returns false once nothing more comes.
bool AudioSampleReader::decodeMore() {
    if (receiveFrame(codec_.get(), input_.get(), packet_.get(), frame_.get(), stream_, name_, "audio", flushing_,
                     ended_, [](const AVPacket&) {})) {
        // The first frame after opening or seeking sets where the buffer lies on the timeline: a
        // frame at 0.5 s starts at half of `sampleRate`. Later frames are appended straight after
        // it, whatever their own timestamps say.
        if (!positioned_) {
            int64_t ts = frame_->best_effort_timestamp;
            bufferStart_ = ts == AV_NOPTS_VALUE ? 0 : std::llround(seconds(ts, timeBase_) * sampleRate);
            buffer_.clear();
            positioned_ = true;
        }
        // An upper bound that includes samples held back from earlier calls. The buffer is grown
        // by it and then cut to what was really made.
        int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
        if (capacity < 0) capacity = 0;
        std::size_t offset = buffer_.size();
        buffer_.resize(offset + static_cast<std::size_t>(capacity) * channels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer_.data() + offset)};
        int made = swr_convert(resampler_.get(), out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                               frame_->nb_samples);
        av_frame_unref(frame_.get());
        if (made < 0) throw MediaError(name_, "its audio cannot be converted");
        buffer_.resize(offset + static_cast<std::size_t>(made) * channels);
        return true;
    }
    // Whatever the resampler still holds.
    if (positioned_) {
        int capacity = swr_get_out_samples(resampler_.get(), 0);
        if (capacity > 0) {
            std::size_t offset = buffer_.size();
            buffer_.resize(offset + static_cast<std::size_t>(capacity) * channels);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer_.data() + offset)};
            // Null input tells the resampler to give out its tail, which it keeps for filtering
            // across frames.
            int made = swr_convert(resampler_.get(), out, capacity, nullptr, 0);
            buffer_.resize(offset + static_cast<std::size_t>(std::max(made, 0)) * channels);
            if (made > 0) return true;
        }
    }
    return false;
}

void AudioSampleReader::seek(int64_t start) {
    // Aims 0.05 s early, so 1 s becomes 0.95 s: codecs such as AAC need the frame before to decode
    // one correctly. read() drops the surplus.
    double target = std::max(0.0, static_cast<double>(start) / sampleRate - 0.05);
    int64_t ts = static_cast<int64_t>(std::floor(target * timeBase_.den / timeBase_.num));
    int result = av_seek_frame(input_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD);
    if (result < 0) result = avformat_seek_file(input_.get(), -1, INT64_MIN, 0, 0, 0);
    if (result < 0) throw MediaError(name_, "it cannot be searched (" + errorText(result) + ")");
    avcodec_flush_buffers(codec_.get());
    resetResampler();
    buffer_.clear();
    // The next decoded frame's timestamp then sets the position, so it does not matter exactly
    // where the seek landed.
    positioned_ = false;
    ended_ = false;
    flushing_ = false;
}

// Fills `out` with `count` stereo frames from `start`, both counted at `sampleRate`; `out` must
// have room for count · channels floats. Reading on in sequence needs no seek.
void AudioSampleReader::read(int64_t start, int count, float* out) {
    if (count <= 0) return;
    const int64_t end = start + count;
    // Lying before the buffer is not enough to be a step back. When the sound begins at frame 1000
    // and blocks of 512 are read, the second starts at 512, before the buffer but just where the
    // first ended; without the test against nextRead_ it would seek each time.
    bool backwards = start < nextRead_ && start < bufferStart_;
    // Seek rather than decode more than two seconds ahead.
    const int64_t reach = int64_t{sampleRate} * 2;
    if (positioned_ ? backwards || start > bufferEnd() + reach : start > reach) seek(start);
    nextRead_ = end;
    while ((!positioned_ || bufferEnd() < end) && decodeMore()) {
        // Keep the buffer small while skipping forward.
        if (positioned_ && bufferEnd() < start) {
            // The order matters: bufferEnd() depends on what the buffer holds, so it must be read
            // before the buffer is emptied.
            bufferStart_ = bufferEnd();
            buffer_.clear();
        }
    }
    // Silence first: whatever the file does not cover, before its sound begins or after it ends,
    // stays zero.
    std::fill(out, out + static_cast<std::size_t>(count) * channels, 0.0f);
    if (!positioned_) return;
    // Only the overlap is copied. For 500 frames from 1000 and a buffer covering 1200 to 1400, 200
    // frames go to position 200 of `out`, with silence on both sides.
    int64_t from = std::max(start, bufferStart_);
    int64_t to = std::min(end, bufferEnd());
    if (to > from) {
        std::memcpy(out + (from - start) * channels, buffer_.data() + (from - bufferStart_) * channels,
                    static_cast<std::size_t>(to - from) * channels * sizeof(float));
    }
    // Drop what lies before the end of this read; reads usually go on from there.
    int64_t keepFrom = std::min(end, bufferEnd());
    if (keepFrom > bufferStart_) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + (keepFrom - bufferStart_) * channels);
        // Moved by as many frames as were erased, so the remaining samples keep their place on the
        // timeline.
        bufferStart_ = keepFrom;
    }
}

// --- AudioBufferReader ----------------------------------------------------------

AudioBufferReader::AudioBufferReader(const fs::path& file, std::string displayName) : name_(std::move(displayName)) {
    input_ = openInput(file, name_);
    stream_ = soundStream(input_.get(), name_);
    AVStream* stream = input_->streams[stream_];
    info_ = audioInfo(input_.get(), stream);
    codec_ = openDecoder(stream, name_, "audio", 1);
    packet_ = makePacket();
    frame_ = makeFrame();
}

AudioBufferReader::~AudioBufferReader() = default;

// Replaces `samples` with the next decoded frame's sound, or empties it and returns false at the
// end. Unlike receiveFrame(), it takes a decoding error as a request for the next packet, so
// damage costs only the sound it touches.
bool AudioBufferReader::next(std::vector<int16_t>& samples) {
    while (!ended_) {
        const int result = avcodec_receive_frame(codec_.get(), frame_.get());
        if (result == 0) {
            const bool delivered = convert(*frame_, samples);
            av_frame_unref(frame_.get());
            if (delivered) return true;
            // A frame that gave no samples is passed over, so a true result means that there are
            // some.
            continue;
        }
        // Once flushing there are no packets left to send, so an error must end the loop too, or
        // it would never stop.
        if (result == AVERROR_EOF || flushing_) {
            ended_ = true;
            break;
        }
        // Otherwise the decoder wants more (or could not decode what it had,
        // which is skipped): the next packet.
        if (readPacket(input_.get(), packet_.get(), stream_, name_)) {
            // A packet the decoder refuses is damaged; the rest still counts.
            avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
        } else {
            flushing_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
        }
    }
    samples.clear();
    return false;
}

// Turns one frame into interleaved 16-bit samples with its own rate and channels, and returns
// false when it gives none.
bool AudioBufferReader::convert(const AVFrame& frame, std::vector<int16_t>& samples) {
    const int channelCount = frame.ch_layout.nb_channels;
    if (channelCount <= 0 || channelCount > 64 || frame.nb_samples <= 0 || frame.sample_rate <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channelCount);
    // This format is already interleaved in the first plane, so it is copied as it is. Its planar
    // kin is another format and takes the path below.
    if (frame.format == AV_SAMPLE_FMT_S16) {
        const auto* data = reinterpret_cast<const int16_t*>(frame.data[0]);
        samples.assign(data, data + count);
    } else {
        // The resampler is kept while format, rate and channel number stay the same; a stream may
        // change them midway, and the old one would misread the new samples.
        if (!resampler_ || resamplerFormat_ != frame.format || resamplerRate_ != frame.sample_rate ||
            resamplerChannels_ != channelCount) {
            resampler_.reset();
            AVChannelLayout layout{};
            if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&layout, channelCount);
            else
                av_channel_layout_copy(&layout, &frame.ch_layout);
            SwrContext* made = nullptr;
            const int result =
                swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_S16, frame.sample_rate, &layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            ResamplerPtr resampler(made);
            if (result < 0 || !resampler || swr_init(resampler.get()) < 0)
                throw MediaError(name_, "its audio format cannot be converted");
            resampler_ = std::move(resampler);
            resamplerFormat_ = frame.format;
            resamplerRate_ = frame.sample_rate;
            resamplerChannels_ = channelCount;
        }
        samples.resize(count);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
        // Only the sample format changes, so every input sample comes out at once.
        const int made = swr_convert(resampler_.get(), out, frame.nb_samples,
                                     const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        if (made < 0) throw MediaError(name_, "its audio cannot be converted");
        samples.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(channelCount));
    }
    // Uses the frame's own rate, so the sum stays right across a change of rate: 1024 samples at
    // 48000 Hz add about 0.021 s.
    secondsDelivered_ += static_cast<double>(frame.nb_samples) / frame.sample_rate;
    return !samples.empty();
}

// --- FrameConverter ------------------------------------------------------------

namespace {

// The planes of `frame` from the top-left corner of its part `area` (whole
// chroma samples).
std::array<const uint8_t*, 4> planesAt(const AVFrame& frame, const AVPixFmtDescriptor* desc, const QRect& area) {
    std::array<const uint8_t*, 4> src{frame.data[0], frame.data[1], frame.data[2], frame.data[3]};
    // The whole picture starts at the planes as given. This also serves formats that cannot be
    // cropped, for which toImage() falls back to the whole picture.
    if (!desc || area == QRect(0, 0, frame.width, frame.height)) return src;
    for (int plane = 0; plane < 4 && frame.data[plane]; ++plane) {
        for (int c = 0; c < desc->nb_components; ++c) {
            if (desc->comp[c].plane != plane) continue;
            // In planar RGB the second and third components are colours at full size, so only
            // those of YUV formats are subsampled.
            const bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
            const int sx = chroma ? desc->log2_chroma_w : 0;
            const int sy = chroma ? desc->log2_chroma_h : 0;
            // For an area at 64, 32 in 4:2:0, the brightness plane moves by 32 rows and 64 bytes,
            // the chroma planes by 16 rows and 32 samples. In NV12 both chroma values share a
            // plane with a step of 2, so 32 samples are 64 bytes there. The first component found
            // in a plane settles it.
            src[static_cast<std::size_t>(plane)] =
                frame.data[plane] + static_cast<std::ptrdiff_t>(area.top() >> sy) * frame.linesize[plane] +
                static_cast<std::ptrdiff_t>(area.left() >> sx) * desc->comp[c].step;
            break;
        }
    }
    return src;
}

// Whether the converter can start from any part of a picture of `desc`'s
// format: planar, in memory.
bool croppableFormat(const AVPixFmtDescriptor* desc) {
    // Hardware frames have no pixels to point into, bitstream formats do not start each pixel on a
    // byte, and a palette format's second plane is its palette.
    return desc && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
           !(desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL));
}

}  // namespace

FrameConverter::~FrameConverter() = default;

void FrameConverter::toImage(const AVFrame& frame, QImage& image) {
    toImage(frame, image, QRect(0, 0, frame.width, frame.height));
}

QRect FrameConverter::toImage(const AVFrame& frame, QImage& image, const QRect& wanted) {
    return toImage(frame, image, wanted, 1.0, 1.0);
}

// Converts the part of the frame around `wanted`, optionally scaled down, and returns the part
// really taken, in the frame's pixels. The caller needs that to place the image, since it is
// usually larger than `wanted` and, when scaled, the image is smaller than it.
QRect FrameConverter::toImage(const AVFrame& frame, QImage& image, const QRect& wanted, double scaleX, double scaleY) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const QRect full(0, 0, frame.width, frame.height);
    QRect area = wanted & full;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const bool croppable = croppableFormat(desc);
    if (area.isEmpty() || !croppable) {
        area = full;
    } else {
        const int ax = 1 << desc->log2_chroma_w;
        const int ay = 1 << desc->log2_chroma_h;
        auto roundUp = [](int v, int m) { return (v + m - 1) / m * m; };
        // Sizes go up in steps of 64, so a crop that drifts or grows slightly keeps its size, and
        // the image and scaling context can be reused. One chroma step is added first, because the
        // left edge may move back by almost that much: a left of 51 and width of 100 in 4:2:0
        // gives width 128 from 50.
        int w = std::min(full.width(), roundUp(area.width() + ax, 64));
        int h = std::min(full.height(), roundUp(area.height() + ay, 64));
        // Near the right edge the part is pushed back inside: in a width of 1920, a left of 1850
        // and width of 70 gives 128 pixels from 1792. Rounding down to whole chroma samples is
        // what planesAt() requires.
        int x = std::min(area.left(), full.width() - w) / ax * ax;
        int y = std::min(area.top(), full.height() - h) / ay * ay;
        w = std::min(w, full.width() - x);
        h = std::min(h, full.height() - y);
        area = QRect(x, y, w, h);
    }
    const int w = area.width();
    const int h = area.height();
    // Only ever scales down; a scale of 1 or more, zero, negative or not a number keeps the side.
    // The 1e-9 keeps rounding noise from adding a pixel: 100 · 0.07 comes out just above 7 and
    // would become 8. The result is at least 1.
    auto scaled = [](int side, double scale) {
        if (!(scale > 0.0) || scale >= 1.0) return side;
        return std::clamp(static_cast<int>(std::ceil(side * scale - 1e-9)), 1, side);
    };
    const int outW = scaled(w, scaleX);
    const int outH = scaled(h, scaleY);
    if (image.width() != outW || image.height() != outH || image.format() != QImage::Format_ARGB32_Premultiplied ||
        image.bytesPerLine() % 64 != 0) {
        image = raster::makeImage(outW, outH);
    }
    prepare(frame, w, h, outW, outH);

    // The planes from the part's top-left corner.
    std::array<const uint8_t*, 4> src = planesAt(frame, desc, area);
    // The non-const bits() gives the image its own pixels if they are shared, so a copy held
    // elsewhere does not change.
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // The strides stay those of the whole frame while the planes start at the part's corner, so
    // the part is read in place without being copied out first.
    sws_scale(context_.get(), src.data(), frame.linesize, 0, h, dst, dstStride);
    return area;
}

// Readies context_ for a part of `w` × `h` scaled to `outW` × `outH`, with the frame's colours.
// Must run before each sws_scale. Ownership of the old context is given up before the call, which
// may return the same one or free it.
void FrameConverter::prepare(const AVFrame& frame, int w, int h, int outW, int outH) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // sws_getCachedContext frees the context it is given when it makes a new one.
    context_.reset(sws_getCachedContext(context_.release(), w, h, format, outW, outH, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr));
    if (!context_) throw std::runtime_error("The picture format cannot be converted.");

    int colourspace = SWS_CS_ITU709;
    switch (frame.colorspace) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_FCC:
            colourspace = SWS_CS_ITU601;
            break;
        case AVCOL_SPC_SMPTE240M:
            colourspace = SWS_CS_SMPTE240M;
            break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            colourspace = SWS_CS_BT2020;
            break;
        case AVCOL_SPC_BT709:
            colourspace = SWS_CS_ITU709;
            break;
        default:
            // Untagged footage is judged by its size: 720 rows or more count as BT.709, fewer as
            // BT.601. The height is the whole frame's, not the part's, so a crop does not change
            // the colours.
            colourspace = frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
            break;
    }
    // The YUVJ formats mean full range by themselves, even when the frame's range is not tagged.
    bool fullRange = frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                     format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    const int* table = sws_getCoefficients(colourspace);
    // Set on each call, because a context is reused by size and format alone and may still carry
    // the colours of another frame. The output is full range; the last three values leave
    // brightness, contrast and saturation unchanged.
    sws_setColorspaceDetails(context_.get(), table, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
}

// Scales `part` of the frame to fill `target` inside an existing image, leaving the pixels around
// it alone. All checks come before the first write, so the image is unchanged when it returns
// false.
bool FrameConverter::toArea(const AVFrame& frame, const QRectF& part, QImage& image, const QRect& target) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // Written as !(x > 0) so that a side that is not a number is refused along with zero and
    // negative ones.
    if (!croppableFormat(desc) || target.isEmpty() || !image.rect().contains(target) ||
        image.format() != QImage::Format_ARGB32_Premultiplied || !(part.width() > 0) || !(part.height() > 0)) {
        return false;
    }
    // Edges on whole chroma samples, the nearest to the part's; a picture of
    // an odd size ends on its last pixel.
    auto edge = [](double v, int step, int side) {
        // With a step of 2, an edge at 101.2 goes to 102 and one at 100.8 to 100; results outside
        // the picture are brought to its border.
        const double snapped = std::round(v / step) * step;
        if (!(snapped > 0)) return 0;
        if (snapped >= side) return side;
        return static_cast<int>(snapped);
    };
    const int ax = 1 << desc->log2_chroma_w;
    const int ay = 1 << desc->log2_chroma_h;
    // The starting edge stays at or before the last whole chroma sample, 1918 for a width of 1920,
    // so it cannot land on the far border and leave nothing to read.
    const int x0 = std::min(edge(part.left(), ax, frame.width), (frame.width - 1) / ax * ax);
    const int y0 = std::min(edge(part.top(), ay, frame.height), (frame.height - 1) / ay * ay);
    const int x1 = edge(part.right(), ax, frame.width);
    const int y1 = edge(part.bottom(), ay, frame.height);
    // A very thin part can round to nothing: 100.2 to 100.8 has both edges at 100.
    if (x1 <= x0 || y1 <= y0) return false;
    const QRect area(x0, y0, x1 - x0, y1 - y0);
    prepare(frame, area.width(), area.height(), target.width(), target.height());
    const std::array<const uint8_t*, 4> src = planesAt(frame, desc, area);
    // Points at the target's top-left pixel, four bytes to a pixel. The stride remains the whole
    // image's, so each row lands below the last and the columns beside the target are not touched.
    uint8_t* dst[4] = {image.bits() + static_cast<std::ptrdiff_t>(target.top()) * image.bytesPerLine() +
                           static_cast<std::ptrdiff_t>(target.left()) * 4,
                       nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(context_.get(), src.data(), frame.linesize, 0, area.height(), dst, dstStride);
    return true;
}

}  // namespace ovenquill
