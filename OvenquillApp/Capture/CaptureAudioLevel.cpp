/*
 * Turns raw PCM bytes into meter values. Both metering functions first classify the format, then
 * read samples one at a time as doubles near ±1 and add up their squares. One pools its blocks
 * into a single 0…1 level; the other keeps a sum per channel and returns decibels, which the
 * voice-over function then reduces to one level. Nothing is kept between calls.
 */
#include "OvenquillApp/Capture/CaptureAudioLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace ovenquill {

namespace {

enum class SampleKind { float32, int32, int16, none };

// The float test comes first, so a 32-bit description with both flags set is read as float.
SampleKind sampleKind(const AudioSampleDescription& d) {
    if (!d.linearPCM) return SampleKind::none;
    if (d.bitsPerChannel == 32 && d.isFloat) return SampleKind::float32;
    if (d.isSignedInteger && d.bitsPerChannel == 32) return SampleKind::int32;
    if (d.isSignedInteger && d.bitsPerChannel == 16) return SampleKind::int16;
    return SampleKind::none;
}

// `none` would give 4 here; both callers turn that kind away before they ask for a size.
size_t bytesPerSample(SampleKind kind) { return kind == SampleKind::int16 ? 2 : 4; }

// The sample at `index` scaled to full scale ±1.
double sampleAt(SampleKind kind, const std::byte* data, size_t index) {
    switch (kind) {
        case SampleKind::float32: {
            float value;
            // Copying the bytes avoids reading through a misaligned or wrongly typed pointer,
            // since a byte span promises no alignment.
            std::memcpy(&value, data + index * 4, 4);
            return value;
        }
        case SampleKind::int32: {
            int32_t value;
            std::memcpy(&value, data + index * 4, 4);
            return static_cast<double>(value) / 2147483647.0;
        }
        case SampleKind::int16: {
            int16_t value;
            std::memcpy(&value, data + index * 2, 2);
            // The divisor is the positive limit, so −32768 lands slightly beyond −1; the clamp in
            // `captureMeterLevel` absorbs the excess.
            return static_cast<double>(value) / 32767.0;
        }
        case SampleKind::none:
            break;
    }
    return 0;
}

}  // namespace

std::optional<double> captureMeterLevel(const AudioSampleDescription& description,
                                        std::span<const std::span<const std::byte>> blocks) {
    SampleKind kind = sampleKind(description);
    if (kind == SampleKind::none) return std::nullopt;
    double sumOfSquares = 0;
    size_t count = 0;
    for (const auto& block : blocks) {
        if (block.empty()) continue;
        // Integer division drops a partial sample at the end of a block: 7 bytes of int16 count as
        // 3 samples.
        size_t samples = block.size() / bytesPerSample(kind);
        for (size_t i = 0; i < samples; ++i) {
            double s = sampleAt(kind, block.data(), i);
            sumOfSquares += s * s;
        }
        count += samples;
    }
    if (count == 0) return std::nullopt;
    double rms = std::sqrt(sumOfSquares / static_cast<double>(count));
    // Written as a negation so that a NaN from float input also reads as an empty meter, and log10
    // never sees zero.
    if (!(rms > 0)) return 0.0;
    // Maps −60…0 dB onto 0…1: an RMS of 0.1 is −20 dB, giving 40 / 60 ≈ 0.67.
    double level = (20.0 * std::log10(rms) + 60.0) / 60.0;
    return std::clamp(level, 0.0, 1.0);
}

std::vector<double> channelAveragePowers(const AudioSampleDescription& description,
                                         std::span<const std::byte> interleaved) {
    SampleKind kind = sampleKind(description);
    int channels = description.channelsPerFrame;
    if (kind == SampleKind::none || channels <= 0) return {};
    size_t frameBytes = bytesPerSample(kind) * static_cast<size_t>(channels);
    size_t frames = interleaved.size() / frameBytes;
    if (frames == 0) return {};
    std::vector<double> sums(static_cast<size_t>(channels), 0.0);
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < sums.size(); ++c) {
            // Interleaved order: in stereo, channel 1 of frame 2 is sample 2 * 2 + 1 = 5.
            double s = sampleAt(kind, interleaved.data(), f * sums.size() + c);
            sums[c] += s * s;
        }
    }
    std::vector<double> powers;
    powers.reserve(sums.size());
    for (double sum : sums) {
        double meanSquare = sum / static_cast<double>(frames);
        // Ten times the log of the mean square equals twenty times the log of the RMS, so no
        // square root is needed: 0.01 gives −20 dB.
        powers.push_back(meanSquare > 0 ? 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity());
    }
    return powers;
}

std::optional<double> voiceOverLevel(std::span<const double> channelPowersDecibels) {
    if (channelPowersDecibels.empty()) return std::nullopt;
    double loudest = *std::max_element(channelPowersDecibels.begin(), channelPowersDecibels.end());
    if (!std::isfinite(loudest)) return std::nullopt;
    // At −20 dB this gives 10^−0.5 ≈ 0.32, and at −40 dB 0.1; powers above 0 dB are held at 1.
    return std::min(std::pow(10.0, loudest / 40.0), 1.0);
}

}  // namespace ovenquill
