/*
 * Mixes tracks of placed file segments into interleaved stereo blocks. The constructor converts
 * segment times to sample positions and sorts them; mix then adds up the spans that touch each
 * block, fetching their sound through readSpan, and clamps the sum. A track keeps one reader open,
 * while openAhead prepares the next file on a background task whose result readSpan collects.
 * Blocks must be requested in forward order, because spans that have ended are dropped from the
 * search for good.
 */
#include "OvenquillExport/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

double GainEnvelope::at(double t) const {
    // The fade-in is tested first, so it wins where the two fades overlap. With gain 0.8, start 2
    // and fadeIn 1, time 2.5 gives 0.4.
    if (fadeIn > 0.0 && t < start + fadeIn) return t <= start ? 0.0 : gain * (t - start) / fadeIn;
    if (fadeOut > 0.0 && t >= fadeOutStart) {
        if (t >= fadeOutStart + fadeOut) return 0.0;
        return gain * (1.0 - (t - fadeOutStart) / fadeOut);
    }
    return gain;
}

namespace {

// How long before its span a file is opened: opening and positioning a
// camera take's sound takes a twentieth of a second quiet, and some times
// that beside a render's encoder.
constexpr int64_t openAheadSamples = int64_t{AudioMixer::sampleRate} * 2;

int64_t toSamples(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return std::llround(seconds * AudioMixer::sampleRate);
}

}  // namespace

AudioMixer::AudioMixer(std::vector<AudioMixTrack> tracks) {
    for (auto& track : tracks) {
        TrackState state;
        for (const auto& segment : track.segments) {
            Placed p;
            // Each distinct file is stored once per track and spans refer to it by index; a new
            // file's index is the list's size before it is added. The first segment to name a file
            // supplies its display name.
            auto found = std::find(state.files.begin(), state.files.end(), segment.file);
            p.file = static_cast<std::size_t>(found - state.files.begin());
            if (found == state.files.end()) {
                state.files.push_back(segment.file);
                state.names.push_back(segment.displayName);
            }
            p.start = toSamples(segment.timelineStart);
            p.end = p.start + toSamples(segment.duration);
            p.source = toSamples(segment.sourceStart);
            // Spans that round to no samples are dropped, so later code can rely on a positive
            // length.
            if (p.end <= p.start) continue;
            state.placed.push_back(p);
            if (track.cacheSegments) {
                // Spans that start at the same place in the same file share one cache entry, sized
                // for the longest of them.
                auto& length = state.cacheLength[{p.file, p.source}];
                length = std::max(length, p.end - p.start);
            }
        }
        // mix and openAhead stop at the first span that starts too late, which is only right in
        // start order.
        std::stable_sort(state.placed.begin(), state.placed.end(),
                         [](const Placed& a, const Placed& b) { return a.start < b.start; });
        state.failed.assign(state.files.size(), false);
        // Moved only now, since the loop above still reads the track's segments.
        state.track = std::move(track);
        tracks_.push_back(std::move(state));
    }
    // The first files open while whoever made the mixer gets ready.
    for (auto& state : tracks_) openAhead(state, 0);
}

// Waits for a file still being opened, because a future from std::async blocks when it is
// destroyed.
AudioMixer::~AudioMixer() = default;

bool AudioMixer::hasSound() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const TrackState& t) { return !t.placed.empty(); });
}

// Fills out with count sample frames, where from is a position in the file, not on the timeline.
void AudioMixer::readSpan(TrackState& state, const Placed& span, int64_t from, int count, float* out) {
    if (state.failed[span.file]) {
        std::fill(out, out + static_cast<std::size_t>(count) * channels, 0.0f);
        return;
    }
    try {
        if (state.openFile != span.file) {
            state.reader.reset();
            // Marked as closed before opening, so an exception can't leave the old index paired
            // with no reader.
            state.openFile = SIZE_MAX;
            if (state.ahead.valid() && state.aheadFile == span.file) {
                Opened opened = state.ahead.get();  // rethrows what opening it threw
                state.reader = std::move(opened.reader);
                if (state.track.cacheSegments)
                    state.cache.emplace(std::make_pair(span.file, state.aheadSource), std::move(opened.samples));
            } else {
                state.reader = std::make_unique<AudioSampleReader>(state.files[span.file], state.names[span.file]);
            }
            state.openFile = span.file;
        }
        if (state.track.cacheSegments) {
            const auto key = std::make_pair(span.file, span.source);
            auto found = state.cache.find(key);
            if (found == state.cache.end())
                found = state.cache.emplace(key, readWhole(*state.reader, span.source, state.cacheLength[key])).first;
            // The entry begins at the span's source position, so the read position is made
            // relative to it.
            const int64_t offset = from - span.source;
            std::copy_n(found->second.data() + offset * channels, static_cast<std::size_t>(count) * channels, out);
            return;
        }
        state.reader->read(from, count, out);
    } catch (const MediaError&) {
        // Without silentOnError the error reaches the caller of mix. With it, this stretch is
        // silent and the file is marked failed, so later reads of it return silence without
        // another attempt.
        if (!state.track.silentOnError) throw;
        state.failed[span.file] = true;
        state.reader.reset();
        state.openFile = SIZE_MAX;
        std::fill(out, out + static_cast<std::size_t>(count) * channels, 0.0f);
    }
}

void AudioMixer::mix(int64_t position, int count, float* out) {
    const std::size_t total = static_cast<std::size_t>(std::max(count, 0)) * channels;
    std::fill(out, out + total, 0.0f);
    if (count <= 0) return;
    const int64_t end = position + count;
    for (auto& state : tracks_) {
        for (std::size_t i = state.first; i < state.placed.size(); ++i) {
            const Placed& span = state.placed[i];
            if (span.end <= position) {
                // Moves on only while the leading spans have ended; an ended span behind one still
                // sounding is skipped again on the next call.
                if (i == state.first) ++state.first;
                continue;
            }
            if (span.start >= end) break;
            // The part of the span inside this block. For a span at 1000 with source 400 and a
            // block of 256 at 900, a is 1000, b is 1156 and n is 156; reading starts at 400 and
            // writing 100 frames into out.
            const int64_t a = std::max(span.start, position);
            const int64_t b = std::min(span.end, end);
            const int n = static_cast<int>(b - a);
            scratch_.resize(static_cast<std::size_t>(n) * channels);
            readSpan(state, span, span.source + (a - span.start), n, scratch_.data());
            float* dst = out + (a - position) * channels;
            if (state.track.envelope) {
                const GainEnvelope& envelope = *state.track.envelope;
                for (int k = 0; k < n; ++k) {
                    const float g = static_cast<float>(envelope.at(static_cast<double>(a + k) / sampleRate));
                    dst[2 * k] += scratch_[2 * k] * g;
                    dst[2 * k + 1] += scratch_[2 * k + 1] * g;
                }
            } else {
                for (int k = 0; k < 2 * n; ++k) dst[k] += scratch_[k];
            }
        }
        // The last span is over, so the file needn't stay open until the mixer goes.
        if (state.first >= state.placed.size() && state.reader) {
            state.reader.reset();
            state.openFile = SIZE_MAX;
        }
        openAhead(state, end);
    }
    // Clamped after all tracks are added: two at 0.75 make 1.5, which becomes 1.
    for (std::size_t k = 0; k < total; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

void AudioMixer::openAhead(TrackState& state, int64_t until) {
    // One file at a time is prepared; readSpan's get() empties the future and makes room for the
    // next.
    if (state.ahead.valid()) return;
    for (std::size_t i = state.first; i < state.placed.size(); ++i) {
        const Placed& span = state.placed[i];
        if (span.start < until) continue;  // under way: its file is open
        // Later spans start no earlier, so none of them can be due yet either.
        if (span.start - until > openAheadSamples) return;
        if (span.file == state.openFile || state.failed[span.file]) return;
        if (state.track.cacheSegments && state.cache.count({span.file, span.source})) return;
        state.aheadFile = span.file;
        state.aheadSource = span.source;
        // Zero for a track that does not keep its spans.
        const int64_t keep = state.track.cacheSegments ? state.cacheLength[{span.file, span.source}] : 0;
        // The task works on copies and shares no track state with the mixing thread. An exception
        // from it is held in the future until readSpan collects it.
        state.ahead = std::async(std::launch::async, [file = state.files[span.file], name = state.names[span.file],
                                                      from = span.source, keep] {
            Opened opened;
            opened.reader = std::make_unique<AudioSampleReader>(file, name);
            if (keep > 0) {
                opened.samples = readWhole(*opened.reader, from, keep);
            } else {
                // Reading one frame makes the reader position itself here rather than during mix.
                float first[channels];
                opened.reader->read(from, 1, first);
            }
            return opened;
        });
        return;
    }
}

std::vector<float> AudioMixer::readWhole(AudioSampleReader& reader, int64_t source, int64_t length) {
    std::vector<float> samples(static_cast<std::size_t>(length) * channels);
    constexpr int block = 1 << 16;
    // Reads in blocks so that each count fits an int: 150000 frames are read as 65536, 65536 and
    // 18928.
    for (int64_t done = 0; done < length; done += block) {
        const int n = static_cast<int>(std::min<int64_t>(block, length - done));
        reader.read(source + done, n, samples.data() + done * channels);
    }
    return samples;
}

}  // namespace ovenquill
