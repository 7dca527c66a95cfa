// The two microphone meters as pure functions over raw sample bytes.

#include "OvenquillApp/Capture/CaptureAudioLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace ovenquill {
namespace {

// Lets the tables below be written as typed values while the functions under test get raw bytes.
// The copy keeps the machine's own byte order, and an empty list of samples gives an empty buffer.
template <class T>
std::vector<std::byte> bytesOf(const std::vector<T>& samples) {
    std::vector<std::byte> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// The fields are positional. As the table uses them they stand for uncompressed, floating point,
// signed integer, bits per sample and channels, so swapping two flags still compiles but describes
// another format.
const AudioSampleDescription f32{true, true, false, 32, 2};
const AudioSampleDescription s32{true, false, true, 32, 2};
const AudioSampleDescription s16{true, false, true, 16, 2};

// Passes the bytes as a single block, the interleaved case. An empty result means there was
// nothing readable, which differs from 0.0 for silence.
std::optional<double> level(const AudioSampleDescription& d, const std::vector<std::byte>& bytes) {
    std::span<const std::byte> blocks[] = {bytes};
    return captureMeterLevel(d, blocks);
}

TEST(CaptureMeterLevel, TableOverSampleFormats) {
    struct Case {
        const char* name;
        AudioSampleDescription description;
        std::vector<std::byte> bytes;
        std::optional<double> level;
    };
    // An RMS of 0.01 is -40 dB, and (-40 + 60) / 60 is one third.
    const double third = 1.0 / 3.0;
    const std::vector<Case> cases = {
        {"f32 silence", f32, bytesOf(std::vector<float>(480, 0.0f)), 0.0},
        {"f32 full-scale square", f32, bytesOf(std::vector<float>{1, -1, 1, -1, 1, -1}), 1.0},
        {"f32 rms 0.01 is -40 dB", f32, bytesOf(std::vector<float>{0.01f, -0.01f, 0.01f, -0.01f}), third},
        {"f32 above full scale is clamped", f32, bytesOf(std::vector<float>{4, -4}), 1.0},
        {"f32 below -60 dB is empty", f32, bytesOf(std::vector<float>{0.0005f, -0.0005f}), 0.0},
        {"s16 half scale", s16, bytesOf(std::vector<int16_t>(64, 16384)), (20 * std::log10(16384.0 / 32767) + 60) / 60},
        {"s16 full scale", s16, bytesOf(std::vector<int16_t>{32767, -32767}), 1.0},
        {"s32 rms 0.01", s32, bytesOf(std::vector<int32_t>{21474836, -21474836}),
         (20 * std::log10(21474836.0 / 2147483647) + 60) / 60},
        {"s32 silence", s32, bytesOf(std::vector<int32_t>(8, 0)), 0.0},
        {"no samples", f32, {}, std::nullopt},
        {"8-bit samples are not read", AudioSampleDescription{true, false, true, 8, 1},
         bytesOf(std::vector<int8_t>{100, -100}), std::nullopt},
        {"unsigned 16-bit is not read", AudioSampleDescription{true, false, false, 16, 1},
         bytesOf(std::vector<uint16_t>{1, 2}), std::nullopt},
        {"compressed audio is not read", AudioSampleDescription{false, false, false, 0, 2},
         bytesOf(std::vector<int16_t>{1, 2}), std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = level(c.description, c.bytes);
        // Must be an assertion, since the value is read through the optional below.
        ASSERT_EQ(got.has_value(), c.level.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(*got, *c.level, 1e-6) << c.name;
        }
    }
    // 16384 in every sample: an RMS of about 0.5 and a level of about 0.9.
    EXPECT_NEAR(*level(s16, bytesOf(std::vector<int16_t>(64, 16384))), 0.9, 0.001);
}

// The mean runs over both blocks together: four ones and four zeros give 4 / 8 = 0.5. Averaging
// the two RMS values instead would give 0.5 as the RMS, thus -6 dB, and taking the louder block
// would give 1.0.
TEST(CaptureMeterLevel, PlanarBlocksCountEverySampleOnce) {
    auto loud = bytesOf(std::vector<float>{1, -1, 1, -1});
    auto silent = bytesOf(std::vector<float>{0, 0, 0, 0});
    std::span<const std::byte> blocks[] = {loud, silent};
    // Mean square 0.5: -3 dB.
    EXPECT_NEAR(*captureMeterLevel(f32, blocks), (20 * std::log10(std::sqrt(0.5)) + 60) / 60, 1e-9);
}

// The expected values follow 10^(dB / 40): -40 gives 0.1 and -80 gives 0.01, with powers above 0
// dB clamped to 1. When no channel has a finite power there is no level, unlike the other meter,
// which reports silence as 0.
TEST(VoiceOverMeterLevel, LoudestChannelOnAQuarterDecibelScale) {
    struct Case {
        std::vector<double> powers;
        std::optional<double> level;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {{-40}, 0.1},
        {{0}, 1.0},
        {{6}, 1.0},
        {{-80, -40}, 0.1},
        {{-80}, 0.01},
        {{}, std::nullopt},
        {{-inf, -inf}, std::nullopt},
        {{std::nan("")}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = voiceOverLevel(c.powers);
        ASSERT_EQ(got.has_value(), c.level.has_value()) << c.powers.size();
        if (got) {
            EXPECT_NEAR(*got, *c.level, 1e-9);
        }
    }
}

TEST(VoiceOverMeterLevel, ChannelPowersOfInterleavedSamples) {
    AudioSampleDescription stereo{true, true, false, 32, 2};
    // Left full-scale square, right silent.
    auto powers = channelAveragePowers(stereo, bytesOf(std::vector<float>{1, 0, -1, 0, 1, 0, -1, 0}));
    ASSERT_EQ(powers.size(), 2u);
    EXPECT_NEAR(powers[0], 0.0, 1e-9);
    // The logarithm of a zero mean square is minus infinity. The next check shows that such a
    // channel does not spoil the level, because the loudest one decides.
    EXPECT_TRUE(std::isinf(powers[1]) && powers[1] < 0);
    EXPECT_NEAR(*voiceOverLevel(powers), 1.0, 1e-9);
    // Half scale in s16 on one channel: about -6 dB.
    auto s16Powers = channelAveragePowers(AudioSampleDescription{true, false, true, 16, 1},
                                          bytesOf(std::vector<int16_t>{16384, -16384}));
    ASSERT_EQ(s16Powers.size(), 1u);
    EXPECT_NEAR(s16Powers[0], 20 * std::log10(16384.0 / 32767), 1e-9);
    // A partial frame only: nothing.
    EXPECT_TRUE(channelAveragePowers(stereo, bytesOf(std::vector<float>{1})).empty());
}

}  // namespace
}  // namespace ovenquill
