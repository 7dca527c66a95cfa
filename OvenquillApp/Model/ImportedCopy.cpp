/*
 * Undoes what an import leaves on disk: its hidden copy, the folders made for it and its recovery
 * marker. Each owner cleans up when destroyed, and an empty path, list or optional means it has
 * nothing left to undo. The finished copy is recorded in the marker before it is moved into place.
 */
#include "OvenquillApp/Model/ImportedCopy.h"

#include "OvenquillCore/ProjectPackageStore.h"

#include <unistd.h>

#include <system_error>
#include <utility>

namespace ovenquill {

namespace fs = std::filesystem;

std::shared_ptr<const TemporaryFileClaim> claimImportCopy(const fs::path& folder, std::string_view extension) {
    return std::make_shared<const TemporaryFileClaim>(folder / ProjectPackageStore::importCopyName(extension));
}

ImportedCopy::ImportedCopy(ImportedCopy&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})), claim_(std::move(other.claim_)) {}

void ImportedCopy::discard() noexcept {
    if (temporary_.empty()) return;
    std::error_code ignored;
    // The path is emptied as it is handed over, so a second call, such as the destructor's,
    // returns early. The claim is released only after the removal.
    fs::remove(std::exchange(temporary_, {}), ignored);
    claim_.reset();
}

void ImportedCopy::moveTo(const fs::path& destination) {
    try {
        ProjectPackageStore::moveItemWithoutReplacing(temporary_, destination);
    } catch (...) {
        discard();
        throw;
    }
    temporary_.clear();
    claim_.reset();
}

ImportMarker::ImportMarker(const fs::path& folder, const fs::path& copy, const fs::path& package)
    : package_(ProjectPackageStore::standardized(package)) {
    PendingImport pending = ImportRecoveryStore::prepare(folder, copy, package_);
    // Claimed before the write, so the marker is never on disk unclaimed.
    claim_ = std::make_unique<TemporaryFileClaim>(ImportRecoveryStore::markerURL(pending, package_));
    ImportRecoveryStore::write(pending, package_);
    pending_ = std::move(pending);
}

// A moved-from optional stays engaged, so it is reset explicitly; otherwise the source's
// destructor would complete the marker now held here.
ImportMarker::ImportMarker(ImportMarker&& other) noexcept
    : package_(std::exchange(other.package_, {})),
      pending_(std::exchange(other.pending_, std::nullopt)),
      claim_(std::move(other.claim_)) {}

void ImportMarker::recordFinishedCopy(const fs::path& destination, std::uintmax_t byteCount, const std::string& sha256,
                                      std::optional<Take> take, std::optional<ProjectAudioTrack> audioTrack) {
    if (!pending_) return;
    std::optional<std::string> relative = ProjectPackageStore::relativePath(destination, package_);
    if (!relative) throw RecordingRecoveryError::mediaOutsideProject();
    // Edits a duplicate so that pending_ keeps its earlier state if the write throws.
    PendingImport finished = *pending_;
    finished.mediaRelativePath = *relative;
    finished.byteCount = static_cast<int64_t>(byteCount);
    finished.sha256 = sha256;
    finished.take = std::move(take);
    finished.audioTrack = std::move(audioTrack);
    ImportRecoveryStore::write(finished, package_);
    pending_ = std::move(finished);
}

void ImportMarker::remove() noexcept {
    if (!pending_) return;
    try {
        ImportRecoveryStore::complete(*pending_, package_);
    } catch (...) {}
    pending_.reset();
    claim_.reset();
}

void CreatedFolders::removeEmpty() noexcept {
    std::vector<fs::path> folders = std::exchange(folders_, {});
    // Walks from the back: for "a", "a/b", it tries "a/b" first. If that stays, "a" cannot be
    // empty, so the loop stops.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // rmdir removes only an empty folder: whatever arrived meanwhile stays.
        if (::rmdir(folder->c_str()) != 0) return;
    }
}

}  // namespace ovenquill
