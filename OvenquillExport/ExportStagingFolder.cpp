#include "OvenquillExport/ExportStagingFolder.h"

#include "OvenquillCore/Uuid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int lockWaiting(int descriptor) {
    int result = 0;
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

ExportStagingFolder::ExportStagingFolder(const fs::path& parent) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate = parent / (std::string(namePrefix) + Uuid::random().toString());
        if (!fs::create_directory(candidate)) continue;  // taken already
        const int descriptor = ::open(candidate.c_str(), directoryFlags);
        if (descriptor < 0) {
            const std::error_code error(errno, std::generic_category());
            std::error_code ignored;
            fs::remove(candidate, ignored);
            throw fs::filesystem_error("cannot open the staging folder", candidate, error);
        }
        if (lockWaiting(descriptor) != 0) {
            // A file system without locks: the folder is written unlocked,
            // and no sweep takes it for abandoned either (it cannot lock it).
            path_ = candidate;
            descriptor_ = descriptor;
            return;
        }
        // A sweep may have taken the new, still unlocked folder for an
        // abandoned one and removed it before the lock was ours: then the
        // name no longer leads to the folder locked, and a new one is made.
        struct stat locked {
        }, named{};
        if (::fstat(descriptor, &locked) == 0 && locked.st_nlink > 0 && ::lstat(candidate.c_str(), &named) == 0 &&
            sameFile(locked, named)) {
            path_ = candidate;
            descriptor_ = descriptor;
            locked_ = true;
            return;
        }
        ::close(descriptor);
    }
    throw fs::filesystem_error("cannot create the staging folder", parent,
                               std::make_error_code(std::errc::file_exists));
}

ExportStagingFolder::~ExportStagingFolder() {
    // Removed while still locked, so no sweep sees it half-removed and
    // unlocked; after a move into place there is nothing at the path.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool ExportStagingFolder::isStagingName(std::string_view name) {
    if (!name.starts_with(namePrefix)) return false;
    const std::string_view id = name.substr(namePrefix.size());
    return id.size() == 36 && Uuid::fromString(id).has_value();
}

std::vector<fs::path> ExportStagingFolder::removeAbandoned(const fs::path& folder) {
    std::vector<fs::path> removed;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return removed;
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (isStagingName(name)) names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        // Only a real folder: a link of that name is neither followed nor
        // removed.
        const int descriptor = ::openat(directory, name.c_str(), directoryFlags);
        if (descriptor < 0) continue;
        struct stat locked {
        }, named{};
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &locked) == 0 &&
            ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(locked, named)) {
            // Nobody owns it, and the lock keeps it that way until it is gone.
            // Links inside it are removed, never followed.
            std::error_code failed;
            fs::remove_all(folder / name, failed);
            if (!failed) removed.push_back(folder / name);
        }
        ::close(descriptor);
    }
    ::close(directory);
    return removed;
}

}  // namespace ovenquill
