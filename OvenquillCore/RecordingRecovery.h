#pragma once

// Pending-recording markers: a small JSON file written next to a movie before
// capture starts and removed once the take is registered, so that a recording
// cut off by a crash or power loss can be found and recovered when the
// project is next opened.

#include "OvenquillCore/Json.h"
#include "OvenquillCore/Production.h"
#include "OvenquillCore/ProjectAudioTrack.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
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

// The marker of an import that copies a file into the package: a hidden
// JSON file in the package folder, written before the import makes any
// folder or copy, and written again just before the finished copy is moved
// to its name, with that name, the copy's size and hash and the take or
// track it becomes. The import removes it once the copy is registered or
// undone, so the next open can finish or undo an import that a crash cut
// off.
struct PendingImport {
    static constexpr int64_t currentSchemaVersion = 1;

    Uuid id;
    int64_t schemaVersion = currentSchemaVersion;
    Date startedAt;
    // The folders the import makes, package-relative, outermost first.
    std::vector<Text> createdFolders;
    // The hidden copy, package-relative.
    Text copyRelativePath;
    // Set once the copy is whole, before it is moved: where it goes, its
    // size and its SHA-256 (lower-case hexadecimal).
    std::optional<Text> mediaRelativePath;
    std::optional<int64_t> byteCount;
    std::optional<Text> sha256;
    // What the copy becomes in the project: one of them.
    std::optional<Take> take;
    std::optional<ProjectAudioTrack> audioTrack;

    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("schemaVersion", self.schemaVersion);
        visit("startedAt", self.startedAt);
        visit("createdFolders", self.createdFolders);
        visit("copyRelativePath", self.copyRelativePath);
        visit("mediaRelativePath", self.mediaRelativePath);
        visit("byteCount", self.byteCount);
        visit("sha256", self.sha256);
        visit("take", self.take);
        visit("audioTrack", self.audioTrack);
    }
    friend bool operator==(const PendingImport&, const PendingImport&) = default;
};

struct ImportRecoveryScan {
    std::vector<PendingImport> imports;                      // by startedAt, oldest first
    std::vector<std::string> unreadableMarkerRelativePaths;  // sorted by code points
};

// Stateless operations on the import markers of one package. Safe to call
// from any thread.
class ImportRecoveryStore {
public:
    static constexpr std::string_view markerPrefix = ".import-";

    // The marker's location: the package folder, ".import-" + its id +
    // ".ovenquill-pending.json".
    static std::filesystem::path markerURL(const PendingImport& pendingImport, const std::filesystem::path& projectURL);

    // A new marker (not yet written) for an import that copies to `copy`,
    // a file of `folder`, both inside the package: it lists the folders from
    // the package down to `folder` that do not exist yet. Throws
    // RecordingRecoveryError::mediaOutsideProject when they do not lie inside
    // the package.
    static PendingImport prepare(const std::filesystem::path& folder, const std::filesystem::path& copy,
                                 const std::filesystem::path& projectURL);

    // Writes the marker atomically, replacing an earlier state of it. Passes
    // on the errors of writing.
    static void write(const PendingImport& pendingImport, const std::filesystem::path& projectURL);

    // Removes the marker when there is one; nothing else is touched. Throws
    // std::filesystem::filesystem_error when it cannot be removed.
    static void complete(const PendingImport& pendingImport, const std::filesystem::path& projectURL);

    // Undoes what the import left that no project names: its hidden copy
    // and then, innermost first, each folder it made while that folder is
    // empty. Paths the safe-path rule refuses are skipped. Never throws.
    static void removeLeftovers(const PendingImport& pendingImport, const std::filesystem::path& projectURL);

    // Whether the file at the marker's media path is the finished copy: a
    // regular file of the recorded size and SHA-256. False when the marker
    // has no media yet or the file is missing or differs; throws
    // CancellationError on a stop.
    static bool holdsFinishedCopy(const PendingImport& pendingImport, const std::filesystem::path& projectURL,
                                  std::stop_token stop = {});

    // Finds the import markers in the package folder, leaving out those of
    // imports this process runs (claimed with TemporaryFileClaim). A marker
    // that cannot be read or decoded, or names an unsafe path, is listed as
    // unreadable and left on disk.
    static ImportRecoveryScan scan(const std::filesystem::path& projectURL);
};

}  // namespace ovenquill
