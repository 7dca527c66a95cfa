#pragma once

// Runs renders: decodes the footage of a composition, composes and paints
// every output frame, mixes the sound and encodes both into an MP4 file.
//
// One render may write several outputs of the same edit at once (the formats
// of a publishing pack): their compositions place the same spans of the same
// recordings at the same times and differ only in how the pictures are
// framed and what is painted over them. Each recording is then decoded, and
// the sound mixed, once for all outputs; every decoded picture is handed to
// each output's compositors and encoder, which run side by side.
//
// Decoding (and mixing) runs on one thread, composing on a few threads per
// output, each output's encoding on a thread of its own, with a bounded
// number of frames in between, so memory stays flat however long the video
// is. Progress is reported, and a stop request noticed, at every frame.

#include "OvenquillExport/AudioMixer.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/Mp4Encoder.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace ovenquill {

// The reader of a composition's first footage, opened and decoded up to its
// first frame on a thread of its own before the render starts (while the
// rest of the composition is still being worked out). A render whose first
// footage is not `file` from `start` lets it go and opens its own.
struct OpeningReader {
    std::filesystem::path file;
    double start = 0;
    std::future<std::unique_ptr<VideoFrameReader>> reader;
};

struct RenderPipelineOptions {
    std::stop_token stop;
    // Called on the calling thread after every encoded frame with the share
    // of the render done (0 to 1).
    std::function<void(double)> progress;
    const FrameOverlay* overlay = nullptr;
    VideoAspect aspect = VideoAspect::vertical9x16;
    int64_t videoBitrate = 12'000'000;
    int composeThreads = 0;  // 0: chosen from the machine's cores
    // Called on the encoding thread before each frame is encoded; a throw
    // fails the render there. For tests.
    std::function<void(int64_t frame)> beforeEncodingFrame;
    std::shared_ptr<OpeningReader> firstReader;  // from openAhead, or none
};

// One output of a shared render.
struct RenderOutput {
    const VideoComposition* composition = nullptr;
    std::filesystem::path file;
    const FrameOverlay* overlay = nullptr;
    VideoAspect aspect = VideoAspect::vertical9x16;
    int64_t videoBitrate = 12'000'000;
};

struct SharedRenderOptions {
    std::stop_token stop;
    // Called on the calling thread after every frame encoded for any output,
    // with the share of all outputs' frames done (0 to 1).
    std::function<void(double)> progress;
    int composeThreads = 0;  // per output; 0: chosen from the machine's cores and the number of outputs
    // Called on an output's encoding thread before each of its frames is
    // encoded (output index, frame index); a throw fails that output. For tests.
    std::function<void(std::size_t output, int64_t frame)> beforeEncodingFrame;
    std::shared_ptr<OpeningReader> firstReader;  // from openAhead, or none
};

// A shared render failed in one output. The decoding and mixing that all
// outputs share count as the first output's.
class OutputRenderError : public std::runtime_error {
public:
    OutputRenderError(std::size_t output, std::exception_ptr cause);
    std::size_t output() const { return output_; }
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::size_t output_;
    std::exception_ptr cause_;
};

class RenderPipeline {
public:
    RenderPipeline() = delete;

    // Writes the composition and the mix of `sound` to `output`, replacing a
    // file there only once the new one is complete. The file has a sound
    // track when any track places sound. Throws CancellationError when a stop
    // is requested (no file is left behind), MediaError when footage or added
    // sound cannot be read, EncodeError or EncoderUnavailableError when the
    // file cannot be written.
    static void run(const VideoComposition& composition, std::vector<AudioMixTrack> sound,
                    const std::filesystem::path& output, const RenderPipelineOptions& options);

    // Writes every output, each with its composition and the one mix of
    // `sound`, decoding the footage once. The compositions must decode alike
    // (decodesAlike with the first). Files are moved into place only once
    // every output is complete; a failure or stop leaves none of them behind
    // (earlier files at the outputs stay as they were). Throws
    // CancellationError when a stop is requested, OutputRenderError (whose
    // cause is what run would throw) when an output fails; the first failure
    // stops all outputs.
    static void runShared(const std::vector<RenderOutput>& outputs, std::vector<AudioMixTrack> sound,
                          const SharedRenderOptions& options);

    // Whether two compositions need the same decoded pictures at the same
    // frames: the same pieces at the same times, showing the same spans of
    // the same files, and the same stills for their transitions.
    static bool decodesAlike(const VideoComposition& a, const VideoComposition& b);

    // How long before its piece starts a movie is opened: footage that starts
    // later than this into a render is opened by the render itself.
    static constexpr double prerollSeconds = 6.0;

    // Starts opening the reader of `footage` and decoding it up to its first
    // frame, on a thread of its own, for a render's `firstReader`. An error
    // opening it is thrown where the render reaches the footage.
    static std::shared_ptr<OpeningReader> openAhead(const FootagePlacement& footage);
};

}  // namespace ovenquill
