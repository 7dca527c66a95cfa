#pragma once

// Sound files made at test time (a WAV tone written byte by byte, AAC in MP4
// and movies with and without sound made by GStreamer) and a project with a
// filming plan to put them in.

#include "AudioTestSupport.h"
#include "FilmingTestSupport.h"

#include "OvenquillApp/Model/SoundtrackActions.h"

#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace ovenquill {

inline std::string aacEncoder() {
    static const bool init = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)init;
    GstElementFactory* factory = gst_element_factory_find("avenc_aac");
    if (factory) {
        gst_object_unref(factory);
        return "avenc_aac";
    }
    return "voaacenc";
}

// A mono 16-bit PCM WAV file holding a 440 Hz tone.
inline void writeWavTone(const std::filesystem::path& file, double seconds = 1.0, int rate = 8000) {
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    uint32_t samples = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) {
        auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        le(data, static_cast<uint16_t>(v), 2);
    }
    std::string out = "RIFF";
    le(out, 36 + static_cast<uint32_t>(data.size()), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);  // PCM
    le(out, 1, 2);  // mono
    le(out, static_cast<uint32_t>(rate), 4);
    le(out, static_cast<uint32_t>(rate * 2), 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out += "data";
    le(out, static_cast<uint32_t>(data.size()), 4);
    out += data;
    writeBytes(file, out);
}

// Two seconds of AAC tone in an MP4 container.
inline void writeAacInMp4(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    testing::runPipeline("audiotestsrc num-buffers=90 ! audioconvert ! " + aacEncoder() + " ! aacparse ! mp4mux ! "
                    "filesink location=\"" + file.string() + "\"");
}

// A second of test picture with a tone, H.264 and AAC in a QuickTime movie.
inline void writeMovieWithSound(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    testing::runPipeline("qtmux name=mux ! filesink location=\"" + file.string() +
                    "\" videotestsrc num-buffers=30 ! video/x-raw,width=160,height=90,framerate=30/1 ! x264enc ! "
                    "mux. audiotestsrc num-buffers=44 ! audioconvert ! " + aacEncoder() + " ! aacparse ! mux.");
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Matches "<prefix><UUID><suffix>" with an upper-case UUID.
inline bool matchesUuidName(const std::string& text, const std::string& prefix, const std::string& suffix) {
    if (text.size() != prefix.size() + 36 + suffix.size()) return false;
    if (!text.starts_with(prefix) || !text.ends_with(suffix)) return false;
    std::string uuid = text.substr(prefix.size(), 36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = uuid[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

class SoundtrackTest : public FilmingTest {
protected:
    SoundtrackActions& soundtrack() { return model->soundtrack(); }
    const std::vector<ProjectAudioTrack>& tracks() const { return project().audioTracks; }

    // Imports and waits for the outcome.
    AudioImportResult importAndWait(const std::filesystem::path& source, ProjectAudioRole role,
                                    std::optional<std::string> name = std::nullopt, bool deleteSource = false,
                                    std::optional<Uuid> linkedShot = std::nullopt, double start = 0) {
        std::optional<AudioImportResult> outcome;
        soundtrack().importAudio(source, role, name, deleteSource, linkedShot, start,
                                 [&](AudioImportResult r) { outcome = r; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000)) << "the import did not end";
        EXPECT_TRUE(waitUntilIdle());
        return outcome.value_or(AudioImportResult{});
    }

    // A track placed straight into the project, without a file.
    ProjectAudioTrack addTrack(double seconds, ProjectAudioRole role = ProjectAudioRole::music,
                               std::string name = "Theme") {
        ProjectAudioTrack track(Uuid::random(), role, Text(name), Text("media/audio/theme.m4a"),
                                MediaTime::fromSeconds(seconds), MediaTime(), 0.25, false, true, 0.5, 1.0);
        model->session().mutateProject([&](ProductionProject& p) { p.audioTracks.push_back(track); });
        return track;
    }

    const ProjectAudioTrack& track(std::size_t i = 0) const { return tracks().at(i); }
};

}  // namespace ovenquill
