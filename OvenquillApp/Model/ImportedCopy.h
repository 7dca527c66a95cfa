#pragma once

// The hidden copy an import makes inside the package before it is moved to
// its final name. It is removed when this value goes away still holding it,
// so a dropped result (a stop, a failure, another project opened, the job
// deleted with the model) leaves no file behind, whenever the drop happens
// and on whichever thread.

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/RecordingRecovery.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

// The name of an import's hidden copy in `folder` (ProjectPackageStore's
// import-copy name with `extension`, empty or "." and the extension),
// claimed before the copy is made: opening the package again meanwhile
// leaves a claimed copy alone. The claim lives as long as its last holder.
std::shared_ptr<const TemporaryFileClaim> claimImportCopy(const std::filesystem::path& folder,
                                                          std::string_view extension);

class ImportedCopy {
public:
    explicit ImportedCopy(std::filesystem::path temporary, std::shared_ptr<const TemporaryFileClaim> claim = nullptr)
        : temporary_(std::move(temporary)), claim_(std::move(claim)) {}
    ImportedCopy(ImportedCopy&& other) noexcept;
    ImportedCopy& operator=(ImportedCopy&&) = delete;
    ImportedCopy(const ImportedCopy&) = delete;
    ImportedCopy& operator=(const ImportedCopy&) = delete;
    ~ImportedCopy() { discard(); }

    const std::filesystem::path& temporary() const { return temporary_; }

    // Removes the copy now, ignoring errors.
    void discard() noexcept;

    // Moves the copy to `destination`, never replacing anything there; the
    // copy is removed when the move fails.
    void moveTo(const std::filesystem::path& destination);

private:
    std::filesystem::path temporary_;
    std::shared_ptr<const TemporaryFileClaim> claim_;
};

// The folders an import made inside the package for its file
// (ProjectPackageStore::createFoldersInside), removed again, innermost
// first and each only while it is empty, when this value goes away unless
// the import kept them: a failed or dropped import leaves no empty folder.
class CreatedFolders {
public:
    CreatedFolders() = default;
    explicit CreatedFolders(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}
    CreatedFolders(CreatedFolders&& other) noexcept : folders_(std::exchange(other.folders_, {})) {}
    CreatedFolders& operator=(CreatedFolders&&) = delete;
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    ~CreatedFolders() { removeEmpty(); }

    // The import succeeded: the folders stay.
    void keep() { folders_.clear(); }
    // Removes the empty ones now, ignoring errors.
    void removeEmpty() noexcept;

private:
    std::vector<std::filesystem::path> folders_;
};

// The marker of a running import (ImportRecoveryStore), claimed by this
// process while it lives so that opening the package again meanwhile leaves
// it alone. It is removed when this value goes away: the import has then
// registered its copy or undone it. Declared before the folders and the copy
// it guards, so that it goes last.
class ImportMarker {
public:
    ImportMarker() = default;
    // Writes the marker of an import that makes the missing folders from the
    // package down to `folder` and its hidden copy `copy` in it. Throws as
    // ImportRecoveryStore::write does.
    ImportMarker(const std::filesystem::path& folder, const std::filesystem::path& copy,
                 const std::filesystem::path& package);
    ImportMarker(ImportMarker&& other) noexcept;
    ImportMarker& operator=(ImportMarker&&) = delete;
    ImportMarker(const ImportMarker&) = delete;
    ImportMarker& operator=(const ImportMarker&) = delete;
    ~ImportMarker() { remove(); }

    // Records the whole copy before it is moved to `destination` (a file of
    // the package): its size, its SHA-256 and the take or track it becomes,
    // so that the next open registers it should the import be cut off.
    // Throws when the marker cannot be written.
    void recordFinishedCopy(const std::filesystem::path& destination, std::uintmax_t byteCount,
                            const std::string& sha256, std::optional<Take> take,
                            std::optional<ProjectAudioTrack> audioTrack);

    // Removes the marker now, ignoring errors.
    void remove() noexcept;

private:
    std::filesystem::path package_;
    std::optional<PendingImport> pending_;
    std::unique_ptr<TemporaryFileClaim> claim_;
};

}  // namespace ovenquill
