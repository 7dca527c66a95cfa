#pragma once

// The soundtrack mix of a render, pulled block by block as the video is
// written: every track is a list of spans of audio files laid on the
// timeline, with an optional volume envelope; the mix is their sum at 48 kHz
// stereo, clipped to full scale. The file of a track's next span is opened
// and positioned ahead, on a thread of its own, so that a cut does not wait
// for it.

#include "OvenquillExport/MediaDecoder.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// A span of an audio file placed on the timeline (times in seconds).
struct AudioSegment {
    std::filesystem::path file;
    std::string displayName;  // names the file in errors
    double timelineStart = 0;
    double sourceStart = 0;
    double duration = 0;
};

// The volume of a track over the timeline: `gain` from `start`, reached by a
// linear ramp from 0 over `fadeIn` seconds when that is positive, and taken
// back to 0 by a linear ramp over `fadeOut` seconds from `fadeOutStart`.
struct GainEnvelope {
    double gain = 1.0;
    double start = 0.0;
    double fadeIn = 0.0;
    double fadeOutStart = 0.0;
    double fadeOut = 0.0;

    double at(double seconds) const;
};

struct AudioMixTrack {
    std::vector<AudioSegment> segments;    // in timeline order, not overlapping
    std::optional<GainEnvelope> envelope;  // absent: unity gain
    // A file that cannot be read plays as silence instead of failing the mix
    // (camera sound).
    bool silentOnError = false;
    // Decode each distinct source span once and keep it (tracks that loop).
    bool cacheSegments = false;
};

class AudioMixer {
public:
    static constexpr int sampleRate = AudioSampleReader::sampleRate;
    static constexpr int channels = AudioSampleReader::channels;

    explicit AudioMixer(std::vector<AudioMixTrack> tracks);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Whether any track places any sound.
    bool hasSound() const;

    // Writes the mix of `count` samples from timeline sample `position` into
    // `out` (interleaved stereo, 2 × count floats). Throws MediaError when a
    // file of a track that does not tolerate errors cannot be read.
    void mix(int64_t position, int count, float* out);

private:
    struct Placed {
        std::size_t file = 0;  // index into the track's files
        int64_t start = 0;     // timeline samples [start, end)
        int64_t end = 0;
        int64_t source = 0;  // file sample at `start`
    };
    struct Opened {
        std::unique_ptr<AudioSampleReader> reader;
        std::vector<float> samples;
    };
    struct TrackState {
        AudioMixTrack track;
        std::vector<std::filesystem::path> files;
        std::vector<std::string> names;
        std::vector<Placed> placed;
        std::size_t first = 0;  // placed spans before this one are over
        std::size_t openFile = SIZE_MAX;
        std::unique_ptr<AudioSampleReader> reader;
        // The reader of `aheadFile`, being opened and positioned for a span
        // to come (and, for a track that keeps its spans, that span's samples).
        std::future<Opened> ahead;
        std::size_t aheadFile = SIZE_MAX;
        int64_t aheadSource = 0;
        std::vector<bool> failed;  // per file
        std::map<std::pair<std::size_t, int64_t>, std::vector<float>> cache;
        std::map<std::pair<std::size_t, int64_t>, int64_t> cacheLength;
    };

    void readSpan(TrackState& state, const Placed& span, int64_t from, int count, float* out);
    static void openAhead(TrackState& state, int64_t until);
    static std::vector<float> readWhole(AudioSampleReader& reader, int64_t source, int64_t length);

    std::vector<TrackState> tracks_;
    std::vector<float> scratch_;
};

}  // namespace ovenquill
