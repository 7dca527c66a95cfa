#pragma once

// The two microphone meters. The capture controller's meter turns each audio
// buffer into one level from its RMS on a decibel scale (−60 dB and below
// empty, full scale full); the voice-over meter takes the loudest channel's
// average power. Both are pure functions over the raw sample bytes.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ovenquill {

// How the samples of a buffer are stored.
struct AudioSampleDescription {
    bool linearPCM = true;  // false for compressed audio
    bool isFloat = false;   // IEEE float samples
    bool isSignedInteger = false;
    int bitsPerChannel = 0;
    int channelsPerFrame = 0;
};

// The meter level (0…1) of one audio buffer given as one or more blocks of
// sample bytes (one block when interleaved, one per channel when planar).
// Nothing for audio that is not linear PCM, for sample formats other than
// 32-bit float and 16- or 32-bit signed integers, and for buffers without
// samples.
std::optional<double> captureMeterLevel(const AudioSampleDescription& description,
                                        std::span<const std::span<const std::byte>> blocks);

// The average power in decibels of each channel of interleaved samples, in
// channel order (−infinity for a silent channel). Empty for formats the
// meter cannot read or a buffer without whole frames.
std::vector<double> channelAveragePowers(const AudioSampleDescription& description,
                                         std::span<const std::byte> interleaved);

// The voice-over level from the channels' average powers: 10^(dB/40) of the
// loudest channel, at most 1. Nothing without channels or when the loudest
// value is not finite.
std::optional<double> voiceOverLevel(std::span<const double> channelPowersDecibels);

}  // namespace ovenquill
