#pragma once

// The one way files are read whole and written atomically. Readers take a
// size cap and refuse a larger file before reading it; writers go through a
// hidden temporary file in the destination's folder, flushed, renamed over the
// destination and followed by a flush of the folder, so that a crash leaves
// the old file or the new one. A temporary file left behind by a killed
// process is removed by removeStaleTemporaryFiles when its folder is next
// opened.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ovenquill {

// An owned file descriptor, closed on destruction.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

enum class FollowLinks { yes, no };

// Reads a whole regular file. Throws std::filesystem::filesystem_error when it
// cannot be read (a folder, a pipe or a device is refused without blocking),
// with std::errc::file_too_large when it is larger than maxBytes (tested
// before reading and again while reading, for a file that grows), and with
// std::errc::too_many_symbolic_link_levels when `follow` is no and the file
// is a symbolic link.
std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes = UINTMAX_MAX,
                          FollowLinks follow = FollowLinks::yes);

// The same for the entry `name` of the open folder `folder`, never following
// a symbolic link.
std::string readWholeFileAt(int folder, const std::string& name, std::uintmax_t maxBytes);

// True when the error is readWholeFile's refusal of a file above its cap.
bool isFileTooLarge(const std::filesystem::filesystem_error& error);

// Writes bytes to a temporary file in the destination's folder, flushes it to
// disk, renames it over the destination and flushes the folder, so readers see
// the old file or the new one and never a partial one. The folder must exist.
// Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes);

// Appends bytes to the file being written; throws when it cannot.
using ByteSink = std::function<void(std::string_view)>;

// The same with content that `fill` streams through the sink it is given (a
// copy of a large file, say). An exception from `fill` removes the temporary
// file and leaves the destination untouched.
void writeFileAtomically(const std::filesystem::path& destination, const std::function<void(const ByteSink&)>& fill);

// The same for the entry `name` (a plain file name) of the open folder
// `folder`; the temporary file is created without following links and the
// destination, when it is a symbolic link, is replaced rather than followed.
// `shownPath` names the destination in errors.
void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes,
                           const std::filesystem::path& shownPath);

// The name pattern of the temporary files the writers above leave behind when
// killed: "." + the destination's name + ".tmp-" + six characters.
bool isTemporaryFileName(std::string_view name);

// How old a temporary file must be before it counts as abandoned: a writer
// that is still alive touches its file far more often than this.
inline constexpr std::chrono::minutes staleTemporaryFileAge{10};

// Removes the abandoned temporary files (by name, regular files only, last
// written before now - staleTemporaryFileAge) directly inside the folder.
// Failures are ignored. Returns how many were removed.
std::size_t removeStaleTemporaryFiles(
    const std::filesystem::path& folder,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Marks a hidden file that this process is writing (the copy an import makes
// before moving it to its name, say) as owned while the claim lives, so that
// cleaning the folder it is in (a package opened again meanwhile) leaves it
// alone. Made before the file is created and ended once it is gone or moved.
// A process that is killed holds no claim, so its files count as abandoned.
// Thread-safe.
class TemporaryFileClaim {
public:
    explicit TemporaryFileClaim(std::filesystem::path file);
    ~TemporaryFileClaim();
    TemporaryFileClaim(const TemporaryFileClaim&) = delete;
    TemporaryFileClaim& operator=(const TemporaryFileClaim&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Whether a live claim names `file` (compared as absolute, normalised
    // paths; links are not resolved).
    static bool isClaimed(const std::filesystem::path& file);

private:
    std::filesystem::path file_;
    std::string key_;
};

// Opens the folder `relative` (a "/"-separated path of plain names) below the
// open folder `root` one name at a time, never following a symbolic link, and
// creating missing folders when `create` is true. Throws
// std::filesystem::filesystem_error (`shownPath` names it); a link on the way
// fails with std::errc::too_many_symbolic_link_levels or not_a_directory.
FileDescriptor openFolderBelow(int root, std::string_view relative, bool create,
                               const std::filesystem::path& shownPath);

// Opens a folder (following links in its own path) for use with the *At
// functions. Throws std::filesystem::filesystem_error.
FileDescriptor openFolder(const std::filesystem::path& folder);

}  // namespace ovenquill
