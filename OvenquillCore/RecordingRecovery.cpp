#include "OvenquillCore/RecordingRecovery.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// --- Marker record -------------------------------------------------------------

PendingRecording PendingRecording::fromJson(const json::ObjectReader& r) {
    PendingRecording p;
    p.id = r.required<Uuid>("id");
    p.schemaVersion = r.required<int64_t>("schemaVersion");
    p.shotID = r.required<Uuid>("shotID");
    p.mediaRelativePath = r.required<Text>("mediaRelativePath");
    p.startedAt = r.required<Date>("startedAt");
    p.captureSettings = r.required<ResolvedCaptureSettings>("captureSettings");
    p.captureContext = r.optional<CaptureContextSnapshot>("captureContext");
    return p;
}

void PendingRecording::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("schemaVersion", schemaVersion);
    w.set("shotID", shotID);
    w.set("mediaRelativePath", mediaRelativePath);
    w.set("startedAt", startedAt);
    w.set("captureSettings", captureSettings);
    w.set("captureContext", captureContext);
}

// --- Errors --------------------------------------------------------------------

RecordingRecoveryError::RecordingRecoveryError(RecordingRecoveryErrorKind kind, const std::string& message,
                                               int64_t version)
    : std::runtime_error(message), kind_(kind), version_(version) {}

RecordingRecoveryError RecordingRecoveryError::unsupportedMarkerVersion(int64_t version) {
    return RecordingRecoveryError(RecordingRecoveryErrorKind::unsupportedMarkerVersion,
                                  "Recording recovery marker version " + std::to_string(version) + " is not supported.",
                                  version);
}

RecordingRecoveryError RecordingRecoveryError::mediaOutsideProject() {
    return RecordingRecoveryError(RecordingRecoveryErrorKind::mediaOutsideProject,
                                  "A recording recovery marker can only refer to media inside its project package.", 0);
}

// --- Store ---------------------------------------------------------------------

namespace {

bool existsWithoutFollowing(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

void removeMarkerOf(const fs::path& movie) {
    fs::path marker = RecordingRecoveryStore::markerURL(movie);
    if (existsWithoutFollowing(marker)) fs::remove(marker);
}

// The movie's size; 0 when it cannot be read.
std::uintmax_t mediaSize(const fs::path& movie) {
    struct stat st {};
    if (::stat(movie.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uintmax_t>(st.st_size);
}

bool isHidden(const fs::path& item) {
    std::string name = item.filename().string();
    return !name.empty() && name.front() == '.';
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Lists every item below `folder` in name order, depth first, without
// following symbolic links, skipping hidden items and the contents of project
// packages. Folders that cannot be read are skipped.
void enumerate(const fs::path& folder, std::vector<fs::path>& items) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
        if (isHidden(entry.path())) continue;
        items.push_back(entry.path());
        std::error_code statusError;
        fs::file_status status = entry.symlink_status(statusError);
        if (statusError || !fs::is_directory(status)) continue;
        if (entry.path().extension() == ProjectPackageStore::packageExtension) continue;
        enumerate(entry.path(), items);
    }
}

// Reads one marker; throws when it is unreadable in any way.
PendingRecording readMarker(const fs::path& marker, const std::string& relativeMarkerPath, const fs::path& package) {
    fs::path location = ProjectPackageStore::resolve(relativeMarkerPath, package);
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(location, ec))) {
        throw fs::filesystem_error("not a marker file", location, std::make_error_code(std::errc::invalid_argument));
    }
    PendingRecording recording = json::decode<PendingRecording>(readWholeFile(location));
    if (recording.schemaVersion != PendingRecording::currentSchemaVersion) {
        throw RecordingRecoveryError::unsupportedMarkerVersion(recording.schemaVersion);
    }
    fs::path movie = ProjectPackageStore::resolve(recording.mediaRelativePath.str(), package);
    // `complete` removes the marker beside the movie the marker names; a
    // marker anywhere else could never be removed that way.
    if (RecordingRecoveryStore::markerURL(movie) != ProjectPackageStore::standardized(marker)) {
        throw RecordingRecoveryError::mediaOutsideProject();
    }
    return recording;
}

}  // namespace

fs::path RecordingRecoveryStore::markerURL(const fs::path& mediaURL) {
    fs::path movie = ProjectPackageStore::standardized(mediaURL);
    return movie.replace_extension("ovenquill-pending.json");
}

PendingRecording RecordingRecoveryStore::begin(const fs::path& mediaURL, const Uuid& shotID,
                                               const ResolvedCaptureSettings& captureSettings,
                                               const std::optional<CaptureContextSnapshot>& captureContext,
                                               const fs::path& projectURL) {
    std::optional<std::string> relative = ProjectPackageStore::relativePath(mediaURL, projectURL);
    if (!relative) throw RecordingRecoveryError::mediaOutsideProject();
    fs::path movie;
    try {
        movie = ProjectPackageStore::resolve(*relative, projectURL);
    } catch (const PackagePathError&) {
        throw RecordingRecoveryError::mediaOutsideProject();
    }

    PendingRecording recording;
    recording.id = Uuid::random();
    recording.schemaVersion = PendingRecording::currentSchemaVersion;
    recording.shotID = shotID;
    recording.mediaRelativePath = *relative;
    recording.startedAt = Date::now();
    recording.captureSettings = captureSettings;
    recording.captureContext = captureContext;

    fs::path marker = markerURL(movie);
    std::string bytes = json::encode(recording);
    fs::create_directories(marker.parent_path());
    writeFileAtomically(marker, bytes);
    return recording;
}

void RecordingRecoveryStore::complete(const PendingRecording& recording, const fs::path& projectURL) {
    fs::path movie = ProjectPackageStore::resolve(recording.mediaRelativePath.str(), projectURL);
    removeMarkerOf(movie);
}

void RecordingRecoveryStore::cancelIfNoMedia(const PendingRecording& recording, const fs::path& projectURL) {
    fs::path movie = ProjectPackageStore::resolve(recording.mediaRelativePath.str(), projectURL);
    if (mediaSize(movie) != 0) return;
    removeMarkerOf(movie);
    if (existsWithoutFollowing(movie)) fs::remove(movie);
}

RecordingRecoveryScan RecordingRecoveryStore::scan(const fs::path& projectURL) {
    RecordingRecoveryScan result;
    fs::path package = ProjectPackageStore::standardized(projectURL);
    fs::path originals;
    try {
        originals = ProjectPackageStore::resolve("media/originals", package);
    } catch (const PackagePathError&) {
        return result;  // the folder leads out of the package: nothing of this package to find
    }

    std::vector<fs::path> items;
    enumerate(originals, items);
    for (const fs::path& item : items) {
        std::string name = item.filename().string();
        if (!endsWith(name, markerSuffix)) continue;
        std::optional<std::string> relative = ProjectPackageStore::relativePath(item, package);
        try {
            if (!relative) throw RecordingRecoveryError::mediaOutsideProject();
            result.recordings.push_back(readMarker(item, *relative, package));
        } catch (const std::exception&) {
            result.unreadableMarkerRelativePaths.push_back(relative ? *relative : name);
        }
    }

    std::stable_sort(result.recordings.begin(), result.recordings.end(),
                     [](const PendingRecording& a, const PendingRecording& b) { return a.startedAt < b.startedAt; });
    std::stable_sort(result.unreadableMarkerRelativePaths.begin(), result.unreadableMarkerRelativePaths.end(),
                     [](const std::string& a, const std::string& b) { return toNfc(a) < toNfc(b); });
    return result;
}

}  // namespace ovenquill
