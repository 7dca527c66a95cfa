#pragma once

// Small helpers shared by the FFmpeg-based media code: owning pointers for
// every kind of library object the code holds, so that nothing leaks when a
// step fails half way, and error texts.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <initializer_list>
#include <memory>
#include <utility>
#include <string>

namespace ovenquill::ffmpeg {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// A demuxer opened with avformat_open_input.
struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// A muxer made with avformat_alloc_output_context2; its file, when opened,
// is closed too.
struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct IoContextDeleter {
    void operator()(AVIOContext* c) const { avio_closep(&c); }
};
struct ScalerDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// Options for the calls that take an AVDictionary** (and may replace the
// dictionary with what they did not use); freed however the call ends.
class Options {
public:
    Options(std::initializer_list<std::pair<const char*, const char*>> entries);
    ~Options() { av_dict_free(&dictionary_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    AVDictionary** get() { return &dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};

// A shared, read-only reference to a decoded frame.
using SharedFrame = std::shared_ptr<const AVFrame>;

FramePtr makeFrame();
PacketPtr makePacket();

// A new reference to the same frame data.
SharedFrame share(const AVFrame* frame);

// Keeps the libraries from printing to the standard error stream; failures
// are reported through exceptions instead. Safe to call often.
void quietLibraryLog();

// The library's text for an error code.
std::string errorText(int code);

// The URL that opens exactly this local file through the file protocol, so that
// nothing in the path can select another protocol.
std::string fileUrl(const std::string& absolutePath);

}  // namespace ovenquill::ffmpeg
