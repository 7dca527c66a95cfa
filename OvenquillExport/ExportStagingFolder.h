#pragma once

// The hidden folder a publishing pack is written into, beside its final
// place, before it is moved there: ".ovenquill-export-" and a UUID.
//
// The process that makes the folder holds an exclusive lock on it (flock on
// the folder itself) for as long as the object lives, and the kernel drops
// the lock when that process ends however it ends. A staging folder whose
// lock nobody holds was therefore left by an export that was killed part-way
// (or a machine that stopped), and removeAbandoned() clears such folders; a
// folder a running export writes is never touched. Moving the folder into
// place keeps the lock on it, so the finished pack stays locked until the
// export returns.

#include <filesystem>
#include <string_view>
#include <vector>

namespace ovenquill {

class ExportStagingFolder {
public:
    static constexpr std::string_view namePrefix = ".ovenquill-export-";

    // Makes a new staging folder in `parent` (which must exist) and locks
    // it. Throws std::filesystem::filesystem_error when it cannot be made.
    explicit ExportStagingFolder(const std::filesystem::path& parent);
    // Removes the folder (unless it was moved away) and drops the lock.
    ~ExportStagingFolder();
    ExportStagingFolder(const ExportStagingFolder&) = delete;
    ExportStagingFolder& operator=(const ExportStagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether the folder's lock is held (false only on a file system that
    // cannot lock folders: the folder is then never taken for abandoned).
    bool isLocked() const { return locked_; }

    // Whether `name` is a staging folder's name: the prefix and a UUID.
    static bool isStagingName(std::string_view name);

    // Removes every staging folder directly inside `folder` whose lock no
    // process holds, and returns the ones removed. Only real folders with a
    // staging name are considered: symbolic links are neither followed nor
    // removed, and nothing outside `folder` is touched. Failures are
    // skipped; nothing throws.
    static std::vector<std::filesystem::path> removeAbandoned(const std::filesystem::path& folder);

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool locked_ = false;
};

}  // namespace ovenquill
