#include "OvenquillExport/AudioWaveform.h"

#include "OvenquillExport/MediaDecoder.h"

#include <cmath>
#include <optional>

namespace ovenquill {

namespace fs = std::filesystem;

WaveformPeaks::WaveformPeaks(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2) & ~std::size_t(1)) {
    stored_.reserve(capacity_);
}

void WaveformPeaks::fold() {
    // Every element is complete here: pairs become one element of twice the
    // weight.
    std::size_t half = stored_.size() / 2;
    for (std::size_t j = 0; j < half; ++j) stored_[j] = std::max(stored_[2 * j], stored_[2 * j + 1]);
    stored_.resize(half);
    weight_ *= 2;
}

void WaveformPeaks::addPeak(uint16_t peak) {
    if (count_ % weight_ == 0) {
        if (stored_.size() == capacity_) fold();
    }
    std::size_t element = count_ / weight_;
    if (element == stored_.size()) {
        stored_.push_back(peak);
    } else {
        stored_[element] = std::max(stored_[element], peak);
    }
    ++count_;
}

void WaveformPeaks::addBuffer(const int16_t* samples, std::size_t byteCount) {
    if (byteCount < 2) return;
    const std::size_t n = byteCount / 2;
    const std::size_t chunk = waveformChunkSamples(byteCount);
    for (std::size_t i = 0; i < n; i += chunk) {
        const std::size_t end = std::min(i + chunk, n);
        int peak = 0;
        for (std::size_t k = i; k < end; ++k) {
            int v = samples[k];
            v = v < 0 ? -v : v;
            if (v > peak) peak = v;
        }
        addPeak(static_cast<uint16_t>(std::min(peak, 32767)));
    }
}

std::vector<double> WaveformPeaks::reduce(int target) const {
    std::vector<double> values;
    if (count_ == 0 || target <= 0) return values;
    const std::size_t bucket =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(count_) / target)));
    for (int k = 0; k < target; ++k) {
        const std::size_t start = static_cast<std::size_t>(k) * bucket;
        if (start >= count_) break;
        const std::size_t end = std::min(start + bucket, count_);
        // The elements whose first peak lies in the bucket; at least the one
        // holding the bucket's first peak.
        std::size_t first = (start + weight_ - 1) / weight_;
        std::size_t last = (end + weight_ - 1) / weight_;  // exclusive
        if (first >= last) {
            first = start / weight_;
            last = first + 1;
        }
        last = std::min(last, stored_.size());
        uint16_t peak = 0;
        for (std::size_t j = first; j < last; ++j) peak = std::max(peak, stored_[j]);
        values.push_back(std::max(peak / 32767.0, 0.03));
    }
    return values;
}

WaveformSamples loadWaveformSamples(const fs::path& file, int target, std::stop_token stop) {
    WaveformSamples result;
    result.coveredFraction = 0;
    std::optional<AudioBufferReader> reader;
    try {
        reader.emplace(file, file.filename().string());
    } catch (const std::exception&) {
        return result;  // not a readable file with sound
    }
    WaveformPeaks peaks;
    std::vector<int16_t> buffer;
    bool failed = false;
    try {
        while (reader->next(buffer)) {
            if (stop.stop_requested()) return {};
            peaks.addBuffer(buffer.data(), buffer.size() * sizeof(int16_t));
        }
    } catch (const std::exception&) {
        // A read error past the start is a file cut short or damaged: what
        // was read so far is kept and marked as partial.
        failed = true;
    }
    if (stop.stop_requested()) return {};

    result.values = peaks.reduce(target);
    if (result.values.empty()) return result;
    result.coveredFraction = 1;
    const double duration = reader->info().duration;
    if (duration > 0) {
        const double decoded = reader->secondsDelivered();
        // A whole decode may differ from the container's length by encoder
        // delay and padding; only a clearly shorter one is partial.
        if (failed || decoded < duration - std::max(0.25, duration * 0.02)) {
            result.coveredFraction = std::clamp(decoded / duration, 0.0, 1.0);
        }
    }
    return result;
}

}  // namespace ovenquill
