#pragma once

// The soundtrack of the open project: voice-over and music tracks brought
// into the package (a file the user picks, a take's own camera sound, a
// finished voice-over recording), their place on the timeline, volume, mute,
// loop, trims, fades and removed sections, and their removal from the edit.
//
// Files copied into the package are never deleted or rewritten here: removing
// a track or a trim leaves its file in place. Numbers a caller passes are
// checked: a value that is not a number counts as 0 where a lower bound
// applies, and an infinite time or fade is refused with no change.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace ovenquill {

class StudioJob;

// A file that holds no usable sound: not media, no audio stream, no positive
// duration, empty or not a regular file. The text names the file.
class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How an audio import ended.
struct AudioImportResult {
    // The track was appended to the project.
    bool added = false;
    // The project holding the new track was written to the package. A track
    // that was added but not saved lives only in memory until the next save;
    // its source file is then never deleted.
    bool saved = false;
    std::optional<Uuid> trackID;
};

class SoundtrackActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit SoundtrackActions(StudioModel& model) : StudioModelPart(model) {}

    // The shortest span of a cut and between the two trim points.
    static constexpr double minimumSpanSeconds = 0.05;

    // Defaults of a new track by role.
    static constexpr double voiceOverVolume = 1.0;
    static constexpr double musicVolume = 0.25;
    static constexpr double musicFadeInSeconds = 0.5;
    static constexpr double musicFadeOutSeconds = 1.0;

    // --- Bringing sound in -------------------------------------------------

    // Asks for a voice-over (audio or a movie) or a music file and imports
    // it. Without a package only reports "Save the recipe project before
    // adding audio.".
    void presentAudioImportPanel(ProjectAudioRole role);

    // Adds a take's camera sound as a voice-over track named after the shot
    // ("<shot title> · camera audio"). Does nothing without a package or for
    // a take whose path the package store refuses.
    StudioJob* importTakeAudio(const Take& take, const std::string& shotTitle,
                               std::function<void(AudioImportResult)> done = {});

    // Checks that the file holds sound (an audio stream, or a movie's sound
    // track, with a positive duration), copies it into "media/audio" under a
    // new name without replacing anything, and appends a track with the
    // role's defaults and a first rights record, saved at once. The source
    // is deleted only when asked and only after that save succeeded. Without
    // a package nothing happens and `done` gets a result with nothing added.
    // A failure shows in the status and error messages and copies nothing.
    StudioJob* importAudio(const std::filesystem::path& source, ProjectAudioRole role,
                           const std::optional<std::string>& displayName, bool deleteSourceAfterImport,
                           const std::optional<Uuid>& linkedShotID, double startTime,
                           std::function<void(AudioImportResult)> done = {});

    // Reads a file's sound: the duration in seconds of a file with an audio
    // stream. Runs off the main thread. Throws AudioFileError or the file
    // system's error.
    static double validatedAudioDuration(const std::filesystem::path& file);

    // The package-relative name of a copied sound file: "media/audio/" +
    // "voice-over" or "music" + "-" + a new UUID + "." + the source's
    // lower-cased extension, or "m4a" when it has none (or one that is not a
    // plain run of letters and digits).
    static std::string copiedAudioRelativePath(ProjectAudioRole role, const std::filesystem::path& source);

    // --- Tracks ------------------------------------------------------------

    // Removes the track from the edit and saves; its file stays.
    void removeAudioTrack(const Uuid& id);
    // The track's file inside the open package; nothing without a package or
    // for a path the package store refuses.
    std::optional<std::filesystem::path> audioURL(const ProjectAudioTrack& track) const;

    // Start on the timeline, at least 0 (not a number: 0; infinite: refused).
    void setAudioStartTime(const Uuid& id, double seconds);
    // Gain from 0 to 1 (not a number: 0).
    void setAudioVolume(const Uuid& id, double volume);
    void setAudioMuted(const Uuid& id, bool isMuted);
    void setAudioLooping(const Uuid& id, bool loopToFit);
    // Removes the span between the two times (either order), limited to the
    // trimmed part of the file; a span shorter than 0.05 s is ignored.
    void addAudioCut(const Uuid& id, double start, double end);
    void removeAudioCut(const Uuid& trackID, const Uuid& cutID);
    // Sets both trim points (an absent one keeps its current value) at least
    // 0.05 s apart inside the file, and drops the cuts outside them.
    void setAudioTrim(const Uuid& id, std::optional<double> trimIn, std::optional<double> trimOut);
    // Sets the given fades, at least 0 (not a number: 0; infinite: refused).
    void setAudioFade(const Uuid& id, std::optional<double> fadeIn, std::optional<double> fadeOut);

    // Called on an audio import's worker thread at its last moment: the copy
    // is made and checked and is about to be handed over to be moved into
    // place. Lets tests stop the import, close the project or delete the
    // package right then.
    void setBeforeMoveHook(std::function<void()> hook);

private:
    std::function<void()> beforeMoveHook_;

    // Index of the first track with the id.
    std::optional<std::size_t> trackIndex(const Uuid& id) const;
};

}  // namespace ovenquill
