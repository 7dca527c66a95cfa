#pragma once

// Runs one render: decodes the footage of a composition, composes and paints
// every output frame, mixes the sound and encodes both into an MP4 file.
//
// Decoding runs on one thread, composing on several, and encoding on the
// calling thread, with a bounded number of frames in between, so memory stays
// flat however long the video is. Progress is reported, and a stop request
// noticed, at every frame.

#include "OvenquillExport/AudioMixer.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/Mp4Encoder.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

namespace ovenquill {

struct RenderPipelineOptions {
    std::stop_token stop;
    // Called on the calling thread after every encoded frame with the share
    // of the render done (0 to 1).
    std::function<void(double)> progress;
    const FrameOverlay* overlay = nullptr;
    VideoAspect aspect = VideoAspect::vertical9x16;
    int64_t videoBitrate = 12'000'000;
    int composeThreads = 0;  // 0: chosen from the machine's cores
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
};

}  // namespace ovenquill
