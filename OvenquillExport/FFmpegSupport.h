#pragma once

// Small helpers shared by the FFmpeg-based media code: owning pointers for the
// library's objects and error texts.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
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
struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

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
