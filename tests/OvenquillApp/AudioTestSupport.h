#pragma once

// Sound files made at test time: 16-bit WAV files written sample by sample,
// and AAC in MP4 and movies with a tone through GStreamer.

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ovenquill::testing {

// A 16-bit PCM WAV file: `level(t, channel)` gives each sample in −1 … 1.
inline void writeWav(const std::filesystem::path& file, double seconds, int rate, int channels,
                     const std::function<double(double, int)>& level) {
    std::filesystem::create_directories(file.parent_path());
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * rate));
    const uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            double v = std::clamp(level(static_cast<double>(i) / rate, c), -1.0, 1.0);
            samples[static_cast<std::size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// A mono WAV file of a 440 Hz tone at a quarter of full scale.
inline void writeWavTone(const std::filesystem::path& file, double seconds = 1.0, int rate = 8000) {
    writeWav(file, seconds, rate, 1, [](double t, int) { return 0.25 * std::sin(2 * M_PI * 440 * t); });
}

// A sine of `amplitude` at 440 Hz.
inline std::function<double(double, int)> tone(double amplitude) {
    return [amplitude](double t, int) { return amplitude * std::sin(2 * M_PI * 440 * t); };
}

inline void initGStreamer() {
    static const bool initialised = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)initialised;
}

// The AAC encoder this machine has.
inline std::string aacEncoder() {
    initGStreamer();
    GstElementFactory* factory = gst_element_factory_find("avenc_aac");
    if (factory) {
        gst_object_unref(factory);
        return "avenc_aac";
    }
    return "voaacenc";
}

// Runs a GStreamer pipeline description to its end.
inline void runPipeline(const std::string& description) {
    initGStreamer();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    ASSERT_TRUE(pipeline) << (error ? error->message : "no pipeline");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    ASSERT_TRUE(ended) << "the pipeline did not finish: " << description;
}

// A QuickTime movie of `seconds` of the test picture (160×90, 30 fps) with a
// 440 Hz tone as its sound.
inline void writeMovieWithSound(const std::filesystem::path& file, double seconds = 1.0) {
    std::filesystem::create_directories(file.parent_path());
    int frames = static_cast<int>(std::lround(seconds * 30));
    int buffers = static_cast<int>(std::lround(seconds * 48000 / 1024));
    runPipeline("qtmux name=mux ! filesink location=\"" + file.string() +
                "\" videotestsrc num-buffers=" + std::to_string(frames) +
                " ! video/x-raw,width=160,height=90,framerate=30/1 ! x264enc ! mux. audiotestsrc num-buffers=" +
                std::to_string(buffers) +
                " samplesperbuffer=1024 volume=0.4 ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! " +
                aacEncoder() + " ! aacparse ! mux.");
}

// Two seconds of AAC tone in an MP4 container.
inline void writeAacInMp4(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    runPipeline("audiotestsrc num-buffers=90 ! audioconvert ! " + aacEncoder() +
                " ! aacparse ! mp4mux ! "
                "filesink location=\"" +
                file.string() + "\"");
}

}  // namespace ovenquill::testing
