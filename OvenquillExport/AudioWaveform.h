#pragma once

// The loudness outline of an audio track: the first audio track of a file is
// decoded by the media reader as 16-bit samples, every delivered buffer gives
// the peak of each of its small chunks, and the peaks are reduced to a few bar
// heights between 0.03 and 1. Memory stays the same whatever the file's length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

namespace ovenquill {

// Gathers chunk peaks (0 … 32767) and reduces them to bar heights. Up to
// `capacity` peaks are kept one by one; past that, neighbouring peaks are
// merged in pairs (a bucket boundary then falls on a pair boundary, which
// moves it by less than half a percent of a bucket).
class WaveformPeaks {
public:
    static constexpr std::size_t defaultCapacity = 1 << 16;

    explicit WaveformPeaks(std::size_t capacity = defaultCapacity);

    // One delivered buffer of interleaved signed 16-bit samples, `byteCount`
    // bytes long: buffers under 2 bytes are skipped, an odd last byte is
    // ignored; chunks are max(1, ⌊bytes / 128⌋) samples and −32768 counts
    // as 32767.
    void addBuffer(const int16_t* samples, std::size_t byteCount);
    // One chunk's peak, already as a 16-bit magnitude.
    void addPeak(uint16_t peak);

    // How many peaks were added.
    std::size_t count() const { return count_; }
    // The bytes the kept peaks take.
    std::size_t storedBytes() const { return stored_.capacity() * sizeof(uint16_t); }

    // At most `target` values in file order: buckets of ⌈count / target⌉
    // peaks (at least 1), each the bucket's largest peak / 32767, at least
    // 0.03. Empty without peaks.
    std::vector<double> reduce(int target) const;

private:
    void fold();

    std::size_t capacity_;
    std::vector<uint16_t> stored_;  // element j covers peaks [j·weight_, (j+1)·weight_)
    std::size_t weight_ = 1;
    std::size_t count_ = 0;
};

// The peak chunk length of a buffer: max(1, ⌊byteCount / 128⌋) samples.
inline std::size_t waveformChunkSamples(std::size_t byteCount) { return std::max<std::size_t>(1, byteCount / 128); }

struct WaveformSamples {
    // At most the target count of bar heights, each 0.03 … 1; empty when
    // the file could not be read at all.
    std::vector<double> values;
    // The part of the file the values stand for: 1 for a whole decode, less
    // when the file ended early or reading failed part-way.
    double coveredFraction = 1;

    friend bool operator==(const WaveformSamples&, const WaveformSamples&) = default;
};

// Decodes the first audio track of a media file (local files of the
// supported containers only) into at most `target` bar heights. Never
// throws: a file that cannot be read gives no values. Stops early, giving no
// values, when `stop` is requested.
WaveformSamples loadWaveformSamples(const std::filesystem::path& file, int target, std::stop_token stop = {});

}  // namespace ovenquill
