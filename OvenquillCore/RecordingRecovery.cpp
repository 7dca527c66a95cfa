/*
 * Keeps crash-recovery markers on disk for recordings and imports, and finds them again by
 * scanning the package. A recording runs through begin and then complete or cancelIfNoMedia; an
 * import runs through prepare, write and complete, while removeLeftovers and holdsFinishedCopy
 * judge or undo what its marker describes. Both scans put a marker that fails a check into a
 * second list, so one bad file does not hide the others. Nothing is kept in memory between calls:
 * marker names are derived again from the movie path or the import id.
 */
#include "OvenquillCore/RecordingRecovery.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Cancellation.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillCore/FileIntegrity.h"
#include "OvenquillCore/ProjectPackageStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    // The one field read as optional, so a marker written without a capture context still loads.
    // The version is only stored here; readMarker compares it with the supported one.
    p.captureContext = r.optional<CaptureContextSnapshot>("captureContext");
    return p;
}

// The keys must stay the same as those in fromJson: renaming one on either side makes markers
// already on disk unreadable.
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

// The version goes into the message and is also kept as a number, so a caller can get it from
// markerVersion() without parsing text.
RecordingRecoveryError RecordingRecoveryError::unsupportedMarkerVersion(int64_t version) {
    return RecordingRecoveryError(RecordingRecoveryErrorKind::unsupportedMarkerVersion,
                                  "Recording recovery marker version " + std::to_string(version) + " is not supported.",
                                  version);
}

// No version is involved in this error, so markerVersion() returns 0; check kind() before using
// that number.
RecordingRecoveryError RecordingRecoveryError::mediaOutsideProject() {
    return RecordingRecoveryError(RecordingRecoveryErrorKind::mediaOutsideProject,
                                  "A recording recovery marker can only refer to media inside its project package.", 0);
}

// --- Store ---------------------------------------------------------------------

namespace {

// A file of the package, reached through the package folder's descriptor one
// folder at a time without following a symbolic link: no link placed in the
// package after a path was checked can redirect a read, write or removal.
struct PackageEntry {
    // System calls use this descriptor together with `name`; `shown` must not be used to reach the
    // file, since resolving a full path again could follow a link.
    FileDescriptor folder;
    std::string name;
    fs::path shown;  // the entry's location, for errors
};

// The entry of a package-relative file path that passed the safe-path rule.
// Nothing when a folder on the way does not exist and `create` is false.
std::optional<PackageEntry> openEntry(const fs::path& package, const std::string& relativeFile, bool create) {
    // Normalizing first makes the split at the last slash dependable: "media//originals/./a.mov"
    // becomes "media/originals/a.mov", then folder "media/originals" and name "a.mov".
    std::string normal = fs::path(relativeFile).lexically_normal().generic_string();
    fs::path shown = package / normal;
    std::size_t slash = normal.rfind('/');
    // Without a slash the entry lies directly in the package folder, and the folder part is empty.
    std::string folderPart = slash == std::string::npos ? std::string() : normal.substr(0, slash);
    std::string name = slash == std::string::npos ? normal : normal.substr(slash + 1);
    // Outside the try block on purpose: a package folder that cannot be opened is an error for the
    // caller even when `create` is false.
    FileDescriptor root = openFolder(package);
    try {
        return PackageEntry{openFolderBelow(root.get(), folderPart, create, shown.parent_path()), name, shown};
    } catch (const fs::filesystem_error& e) {
        // Only a missing folder counts as "no entry". Other failures, such as denied access, are
        // passed on, as is a missing folder when `create` is true, so a creating caller never
        // receives nullopt.
        if (!create && e.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw;
    }
}

// The package-relative path of a movie's marker.
std::string markerRelativePath(const std::string& movieRelativePath) {
    // Must give the same name as RecordingRecoveryStore::markerURL, which does this on a full
    // path. Only the last extension is replaced: "media/originals/take.3.mov" gives
    // "media/originals/take.3.ovenquill-pending.json".
    return fs::path(movieRelativePath).replace_extension("ovenquill-pending.json").generic_string();
}

// Removes the entry when it exists; a missing one is fine.
void removeEntry(const PackageEntry& entry) {
    // With flags 0 the call removes a file or a symbolic link itself, never the link's target, and
    // fails on a folder. ENOENT is accepted so that a removal can be repeated.
    if (::unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0 && errno != ENOENT) {
        throw fs::filesystem_error("cannot remove file", entry.shown, std::error_code(errno, std::generic_category()));
    }
}

// The movie's size; 0 when it cannot be read or is not a regular file.
std::uintmax_t mediaSize(const PackageEntry& movie) {
    struct stat st {};
    // Without AT_SYMLINK_NOFOLLOW a link in the movie's place would report the size of its target;
    // this way it is not a regular file and counts as 0.
    if (::fstatat(movie.folder.get(), movie.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
    return static_cast<std::uintmax_t>(st.st_size);
}

// The recording's movie path, checked by the safe-path rule (which throws).
std::string checkedMediaPath(const PendingRecording& recording, const fs::path& package) {
    // Called only for its exception; the resolved path is dropped because the callers need the
    // relative form for openEntry.
    ProjectPackageStore::resolve(recording.mediaRelativePath.str(), package);
    std::string path = recording.mediaRelativePath.str();
    // openEntry splits at "/" only, so a stored "media\originals\a.mov" would otherwise be taken
    // as one long file name in the package folder.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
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
    // Temporary files of marker writes cut off by a crash go first.
    removeStaleTemporaryFiles(folder);
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The error_code overloads keep an unreadable folder from throwing. If an error comes midway,
    // the entries read until then are still used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    // Directory order is unspecified; sorting here makes the scan's result repeatable and settles
    // the order of recordings with equal start times.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
        // Skipping a hidden folder also skips everything below it, since the descent happens
        // further down in this same loop.
        if (isHidden(entry.path())) continue;
        // Added before the folder checks, so links, folders and packages are listed themselves
        // even when they are not entered.
        items.push_back(entry.path());
        std::error_code statusError;
        // symlink_status describes the link and not its target, so a link to a folder is not
        // entered and cannot lead the recursion in a circle or out of the package.
        fs::file_status status = entry.symlink_status(statusError);
        if (statusError || !fs::is_directory(status)) continue;
        if (entry.path().extension() == ProjectPackageStore::packageExtension) continue;
        enumerate(entry.path(), items);
    }
}

// Reads one marker; throws when it is unreadable in any way.
PendingRecording readMarker(const fs::path& marker, const std::string& relativeMarkerPath, const fs::path& package) {
    // Applies the path rule to the marker's own location before it is opened; the result is not
    // needed.
    ProjectPackageStore::resolve(relativeMarkerPath, package);
    std::optional<PackageEntry> entry = openEntry(package, relativeMarkerPath, false);
    if (!entry) {
        throw fs::filesystem_error("not a marker file", marker,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // The limit bounds how much of an oversized file is accepted as a marker.
    std::string bytes = readWholeFileAt(entry->folder.get(), entry->name, limits::recordingMarkerBytes);
    PendingRecording recording = limits::decodeDocument<PendingRecording>(bytes);
    // Checked after decoding, so a marker of another version that lacks a required field fails in
    // the decoder before this error can arise. The scan lists it as unreadable either way.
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
    // readMarker compares this result with a standardized marker path, so both sides must be
    // brought to the same form.
    fs::path movie = ProjectPackageStore::standardized(mediaURL);
    return movie.replace_extension("ovenquill-pending.json");
}

// All checks come before the first write, so a refused movie path leaves no folder or marker
// behind. The movie itself need not exist yet.
PendingRecording RecordingRecoveryStore::begin(const fs::path& mediaURL, const Uuid& shotID,
                                               const ResolvedCaptureSettings& captureSettings,
                                               const std::optional<CaptureContextSnapshot>& captureContext,
                                               const fs::path& projectURL) {
    std::optional<std::string> relative = ProjectPackageStore::relativePath(mediaURL, projectURL);
    if (!relative) throw RecordingRecoveryError::mediaOutsideProject();
    try {
        ProjectPackageStore::resolve(*relative, projectURL);
    } catch (const PackagePathError&) {
        // Translated so that callers meet one error kind for a movie outside the package,
        // whichever of the two checks found it.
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

    std::string bytes = json::encode(recording);
    // Written through the package folder's descriptor: a link placed on the
    // way after the check above cannot send the marker elsewhere.
    fs::path package = ProjectPackageStore::standardized(projectURL);
    // `create` is true, so missing folders on the way are made and the optional is always filled;
    // that is why it is used below without a test.
    std::optional<PackageEntry> marker = openEntry(package, markerRelativePath(*relative), true);
    writeFileAtomicallyAt(marker->folder.get(), marker->name, bytes, marker->shown);
    return recording;
}

// The marker is found from the movie path alone; its content and id are not read. When the folder
// or marker is already gone, nothing happens, so the call can be repeated.
void RecordingRecoveryStore::complete(const PendingRecording& recording, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    std::string moviePath = checkedMediaPath(recording, package);
    if (auto marker = openEntry(package, markerRelativePath(moviePath), false)) removeEntry(*marker);
}

void RecordingRecoveryStore::cancelIfNoMedia(const PendingRecording& recording, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    std::string moviePath = checkedMediaPath(recording, package);
    std::optional<PackageEntry> movie = openEntry(package, moviePath, false);
    // A movie of even one byte keeps both files. A missing folder, a missing file, a link or an
    // empty file all go on to the removal.
    if (movie && mediaSize(*movie) != 0) return;
    // The marker goes first: if its removal throws, the movie has not been touched yet.
    if (auto marker = openEntry(package, markerRelativePath(moviePath), false)) removeEntry(*marker);
    if (movie) removeEntry(*movie);
}

// Not purely a read: enumerate also clears stale temporary files from the folders it visits.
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
        // The try block covers a single marker, so a failure is recorded and the loop goes on with
        // the next item.
        try {
            if (!relative) throw RecordingRecoveryError::mediaOutsideProject();
            result.recordings.push_back(readMarker(item, *relative, package));
        } catch (const std::exception&) {
            // Falls back to the bare file name when no package-relative path could be formed, so
            // the entry is not lost.
            result.unreadableMarkerRelativePaths.push_back(relative ? *relative : name);
        }
    }

    // Stable, so recordings with the same start time keep the path order that enumerate produced.
    std::stable_sort(result.recordings.begin(), result.recordings.end(),
                     [](const PendingRecording& a, const PendingRecording& b) { return a.startedAt < b.startedAt; });
    // Compared in normalized form, so an accented letter stored as one code point or as letter
    // plus accent sorts to the same place.
    std::stable_sort(result.unreadableMarkerRelativePaths.begin(), result.unreadableMarkerRelativePaths.end(),
                     [](const std::string& a, const std::string& b) { return toNfc(a) < toNfc(b); });
    return result;
}

// --- Imports -------------------------------------------------------------------

namespace {

// The name depends on the id alone, so write, complete and markerURL meet at the same file, and a
// second write for an import replaces the first.
std::string importMarkerName(const Uuid& id) {
    return std::string(ImportRecoveryStore::markerPrefix) + id.toString() +
           std::string(RecordingRecoveryStore::markerSuffix);
}

// Tests only the two ends. ".import-.ovenquill-pending.json" passes here, and readImportMarker
// refuses it later because the full name does not match its id.
bool isImportMarkerName(const std::string& name) {
    static constexpr std::string_view prefix = ImportRecoveryStore::markerPrefix;
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           endsWith(name, RecordingRecoveryStore::markerSuffix);
}

// A stored path as a checked, "/"-separated relative path; throws
// PackagePathError.
std::string checkedPath(const Text& stored, const fs::path& package) {
    ProjectPackageStore::resolve(stored.str(), package);
    return fs::path(stored.str()).lexically_normal().generic_string();
}

// Throws on the first problem, and scan turns that into an unreadable entry. One refused path is
// enough to reject the whole marker.
PendingImport readImportMarker(const fs::path& package, const std::string& name) {
    FileDescriptor root = openFolder(package);
    std::string bytes = readWholeFileAt(root.get(), name, limits::recordingMarkerBytes);
    PendingImport pending = limits::decodeDocument<PendingImport>(bytes);
    if (pending.schemaVersion != PendingImport::currentSchemaVersion) {
        throw RecordingRecoveryError::unsupportedMarkerVersion(pending.schemaVersion);
    }
    // complete derives the file name from the id. A copied or renamed marker would make it remove
    // a different file and leave this one to be found at every scan.
    if (name != importMarkerName(pending.id)) throw RecordingRecoveryError::mediaOutsideProject();
    // These calls serve only for their exceptions; the paths stay as stored and are checked again
    // when they are used.
    for (const Text& folder : pending.createdFolders) checkedPath(folder, package);
    checkedPath(pending.copyRelativePath, package);
    if (pending.mediaRelativePath) checkedPath(*pending.mediaRelativePath, package);
    return pending;
}

}  // namespace

fs::path ImportRecoveryStore::markerURL(const PendingImport& pendingImport, const fs::path& projectURL) {
    return ProjectPackageStore::standardized(projectURL) / importMarkerName(pendingImport.id);
}

// Only looks at the disk and changes nothing. It must run before the import makes its folders,
// since afterwards they would count as already there and never be undone.
PendingImport ImportRecoveryStore::prepare(const fs::path& folder, const fs::path& copy, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    std::optional<std::string> folderPath = ProjectPackageStore::relativePath(folder, package);
    std::optional<std::string> copyPath = ProjectPackageStore::relativePath(copy, package);
    if (!folderPath || !copyPath || !ProjectPackageStore::isSafeRelativePath(*folderPath) ||
        !ProjectPackageStore::isSafeRelativePath(*copyPath)) {
        throw RecordingRecoveryError::mediaOutsideProject();
    }
    PendingImport pending;
    pending.id = Uuid::random();
    pending.startedAt = Date::now();
    pending.copyRelativePath = *copyPath;
    fs::path current = package;
    std::string relative;
    // Walks down one folder at a time. With "media" present and the folder "media/audio/new", the
    // list becomes "media/audio", "media/audio/new", outermost first as removeLeftovers needs it.
    for (const fs::path& part : fs::path(*folderPath)) {
        // A trailing slash yields an empty last part, which would otherwise list the same folder
        // twice.
        if (part.empty() || part == ".") continue;
        current /= part;
        if (!relative.empty()) relative += '/';
        relative += part.string();
        std::error_code ec;
        // symlink_status also finds a link whose target is missing; such a link was there before
        // the import and must not be listed as made by it.
        if (!fs::exists(fs::symlink_status(current, ec))) pending.createdFolders.emplace_back(relative);
    }
    return pending;
}

void ImportRecoveryStore::write(const PendingImport& pendingImport, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    FileDescriptor root = openFolder(package);
    // The descriptor decides where the file goes; the markerURL path is passed along as the shown
    // location, as in begin.
    writeFileAtomicallyAt(root.get(), importMarkerName(pendingImport.id), json::encode(pendingImport),
                          markerURL(pendingImport, package));
}

void ImportRecoveryStore::complete(const PendingImport& pendingImport, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    FileDescriptor root = openFolder(package);
    // The package folder is opened directly instead of through openEntry, because import markers
    // lie at its top level.
    removeEntry(PackageEntry{std::move(root), importMarkerName(pendingImport.id), markerURL(pendingImport, package)});
}

void ImportRecoveryStore::removeLeftovers(const PendingImport& pendingImport, const fs::path& projectURL) {
    fs::path package = ProjectPackageStore::standardized(projectURL);
    try {
        std::string copy = checkedPath(pendingImport.copyRelativePath, package);
        // Only a name of the form used for import copies is deleted, so a marker that names an
        // ordinary file of the project cannot cause its loss.
        if (ProjectPackageStore::isImportCopyName(fs::path(copy).filename().string())) {
            if (auto entry = openEntry(package, copy, false)) removeEntry(*entry);
        }
    } catch (const std::exception&) {}
    const std::vector<Text>& folders = pendingImport.createdFolders;
    // Runs from the innermost folder outwards, as a folder can be removed only once those inside
    // it are gone: "media/audio/new" before "media/audio".
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        try {
            std::optional<PackageEntry> entry = openEntry(package, checkedPath(*folder, package), false);
            if (!entry) continue;  // the folder around it is gone, and it with it
            // Only an empty folder goes: whatever arrived meanwhile stays, and
            // so do the folders around it.
            if (::unlinkat(entry->folder.get(), entry->name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return;
        } catch (const std::exception&) {
            // A folder that could not be handled may still exist, and then those around it are not
            // empty, so the walk ends here.
            return;
        }
    }
}

bool ImportRecoveryStore::holdsFinishedCopy(const PendingImport& pendingImport, const fs::path& projectURL,
                                            std::stop_token stop) {
    // All three are needed to compare anything; a marker from the first write, made before the
    // copy was whole, has none and ends here.
    if (!pendingImport.mediaRelativePath || !pendingImport.byteCount || !pendingImport.sha256) return false;
    fs::path package = ProjectPackageStore::standardized(projectURL);
    fs::path media;
    try {
        media = ProjectPackageStore::resolve(checkedPath(*pendingImport.mediaRelativePath, package), package);
    } catch (const PackagePathError&) {
        return false;
    }
    std::error_code ec;
    // A link at the media path is not accepted, even when it points to a file with the right
    // content.
    fs::file_status status = fs::symlink_status(media, ec);
    if (ec || !fs::is_regular_file(status)) return false;
    // Comparing sizes first avoids hashing a possibly large file that cannot match. A negative
    // stored count becomes a huge unsigned number and fails here as well.
    std::uintmax_t size = fs::file_size(media, ec);
    if (ec || size != static_cast<std::uintmax_t>(*pendingImport.byteCount)) return false;
    try {
        // A stop must stay distinct from "does not match": the handler for CancellationError comes
        // first so that the general one cannot turn it into false, which would make a whole copy
        // look unfinished.
        return FileIntegrity::sha256(media, stop) == pendingImport.sha256->str();
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

ImportRecoveryScan ImportRecoveryStore::scan(const fs::path& projectURL) {
    ImportRecoveryScan result;
    fs::path package = ProjectPackageStore::standardized(projectURL);
    std::vector<std::string> names;
    std::error_code ec;
    // Looks at the package folder's own entries without going deeper. The names are collected
    // first and the files are read after the listing has ended.
    for (fs::directory_iterator it(package, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isImportMarkerName(name)) continue;
        std::error_code statusError;
        // A folder or link with a marker's name is passed over silently; it does not appear in the
        // unreadable list.
        if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
        // Tested before reading, since a running import still needs its marker and its files,
        // which recovery must leave alone.
        if (TemporaryFileClaim::isClaimed(package / name)) continue;
        names.push_back(std::move(name));
    }
    // Puts the unreadable list in order and fixes the order of imports with equal start times,
    // which the stable sort below preserves.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        try {
            result.imports.push_back(readImportMarker(package, name));
        } catch (const std::exception&) {
            result.unreadableMarkerRelativePaths.push_back(name);
        }
    }
    std::stable_sort(result.imports.begin(), result.imports.end(),
                     [](const PendingImport& a, const PendingImport& b) { return a.startedAt < b.startedAt; });
    return result;
}

}  // namespace ovenquill
