#pragma once

// Pending-recording markers: a small JSON file written next to a movie before
// capture starts and removed once the take is registered, so that a recording
// cut off by a crash or power loss can be found and recovered when the
// project is next opened.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Production.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

struct PendingRecording {
    static constexpr int64_t currentSchemaVersion = 1;

    Uuid id;
    int64_t schemaVersion = currentSchemaVersion;
    Uuid shotID;
    Text mediaRelativePath;  // the movie, relative to the package, "/" separators
    Date startedAt;
    ResolvedCaptureSettings captureSettings;
    std::optional<CaptureContextSnapshot> captureContext;

    static PendingRecording fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PendingRecording&, const PendingRecording&) = default;
};

struct RecordingRecoveryScan {
    std::vector<PendingRecording> recordings;                // by startedAt, oldest first
    std::vector<std::string> unreadableMarkerRelativePaths;  // sorted by code points

    friend bool operator==(const RecordingRecoveryScan&, const RecordingRecoveryScan&) = default;
};

enum class RecordingRecoveryErrorKind { unsupportedMarkerVersion, mediaOutsideProject };

class RecordingRecoveryError : public std::runtime_error {
public:
    // "Recording recovery marker version <n> is not supported."
    static RecordingRecoveryError unsupportedMarkerVersion(int64_t version);
    // "A recording recovery marker can only refer to media inside its project package."
    static RecordingRecoveryError mediaOutsideProject();

    RecordingRecoveryErrorKind kind() const { return kind_; }
    int64_t markerVersion() const { return version_; }

private:
    RecordingRecoveryError(RecordingRecoveryErrorKind kind, const std::string& message, int64_t version);
    RecordingRecoveryErrorKind kind_;
    int64_t version_;
};

// Stateless operations on the markers of one package. Safe to call from any
// thread.
class RecordingRecoveryStore {
public:
    static constexpr std::string_view markerSuffix = ".ovenquill-pending.json";

    // The marker of a movie: the movie's location with its extension replaced
    // by "ovenquill-pending.json" (take-003.mov: take-003.ovenquill-pending.json).
    static std::filesystem::path markerURL(const std::filesystem::path& mediaURL);

    // Writes the marker of a movie that is about to be recorded and returns
    // it. Throws RecordingRecoveryError::mediaOutsideProject (writing nothing)
    // when the movie does not lie inside the package, also when a symbolic link
    // would lead it out; passes on the errors of creating the folder and
    // writing the file.
    static PendingRecording begin(const std::filesystem::path& mediaURL, const Uuid& shotID,
                                  const ResolvedCaptureSettings& captureSettings,
                                  const std::optional<CaptureContextSnapshot>& captureContext,
                                  const std::filesystem::path& projectURL);

    // Removes the marker of the recording's movie when there is one; the movie
    // is never touched. Throws PackagePathError for an unsafe stored path and
    // std::filesystem::filesystem_error when the marker cannot be removed.
    static void complete(const PendingRecording& recording, const std::filesystem::path& projectURL);

    // After a failed recording: when the movie is missing, unreadable or
    // empty, removes the marker and then the movie; when it holds data,
    // changes nothing so that the next scan offers it for recovery. Throws as
    // complete does.
    static void cancelIfNoMedia(const PendingRecording& recording, const std::filesystem::path& projectURL);

    // Finds every marker under "media/originals", skipping hidden items and
    // the contents of packages inside it. A marker that cannot be read,
    // decoded, is of another version, names an unsafe path or does not lie
    // beside the movie it names is listed as unreadable and left on disk.
    // A missing folder gives an empty scan.
    static RecordingRecoveryScan scan(const std::filesystem::path& projectURL);
};

}  // namespace ovenquill
