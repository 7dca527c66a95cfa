#pragma once

// A project with a filming plan to put sound files in (made at test time by
// the audio tests' helpers), and checks of what an import made of them.

#include "AudioTestSupport.h"
#include "FilmingTestSupport.h"

#include "OvenquillApp/Model/SoundtrackActions.h"

#include <cstdint>
#include <string>

namespace ovenquill {

using testing::writeAacInMp4;
using testing::writeMovieWithSound;
using testing::writeWavTone;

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
                                    const std::optional<std::string>& name = std::nullopt, bool deleteSource = false,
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
        ProjectAudioTrack track(Uuid::random(), role, Text(std::move(name)), Text("media/audio/theme.m4a"),
                                MediaTime::fromSeconds(seconds), MediaTime(), 0.25, false, true, 0.5, 1.0);
        model->session().mutateProject([&](ProductionProject& p) { p.audioTracks.push_back(track); });
        return track;
    }

    const ProjectAudioTrack& track(std::size_t i = 0) const { return tracks().at(i); }
};

}  // namespace ovenquill
