/*
 * Wraps FFmpeg's null returns and error codes in C++ ownership: an object that was allocated
 * leaves here inside an owning pointer, and a failed allocation becomes std::bad_alloc, so callers
 * have no null to test for.
 */
#include "OvenquillExport/FFmpegSupport.h"

#include <mutex>
#include <new>

namespace ovenquill::ffmpeg {

FramePtr makeFrame() {
    AVFrame* f = av_frame_alloc();
    if (!f) throw std::bad_alloc();
    return FramePtr(f);
}

PacketPtr makePacket() {
    AVPacket* p = av_packet_alloc();
    if (!p) throw std::bad_alloc();
    return PacketPtr(p);
}

SharedFrame share(const AVFrame* frame) {
    AVFrame* copy = av_frame_clone(frame);
    if (!copy) throw std::bad_alloc();
    return SharedFrame(copy, [](const AVFrame* f) {
        AVFrame* m = const_cast<AVFrame*>(f);
        av_frame_free(&m);
    });
}

Options::Options(std::initializer_list<std::pair<const char*, const char*>> entries) {
    for (const auto& [key, value] : entries) {
        if (av_dict_set(&dictionary_, key, value, 0) < 0) {
            // A destructor does not run for an object whose constructor throws, so the entries set
            // so far are freed here.
            av_dict_free(&dictionary_);
            throw std::bad_alloc();
        }
    }
}

void quietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

std::string errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

std::string fileUrl(const std::string& absolutePath) { return "file:" + absolutePath; }

}  // namespace ovenquill::ffmpeg
