#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace ovenquill {

// SHA-256 of files of any size, read in fixed-size chunks so that memory use
// stays at one chunk, and of bytes in memory: the one SHA-256 helper. Safe to call from any thread.
class FileIntegrity {
public:
    // The chunk size every caller passes: 1 MiB.
    static constexpr std::size_t standardChunkSize = 1'048'576;
    // The chunk size of a copy: 8 MiB, large enough that the threads of a
    // copy rarely wait on each other.
    static constexpr std::size_t copyChunkSize = 8 * standardChunkSize;

    // The SHA-256 of the file's content as 64 lower-case hexadecimal digits.
    // Throws std::filesystem::filesystem_error when the file cannot be opened
    // or read (missing, unreadable, a folder); no partial digest is returned.
    // Throws std::invalid_argument for a chunk size of 0.
    static std::string sha256(const std::filesystem::path& file, std::size_t chunkSize = standardChunkSize);

    // Told how much of the file is done, 0…1, on the thread doing the work.
    using Progress = std::function<void(double)>;

    // As above, for long work: checks `stop` before every chunk (throwing
    // CancellationError) and reports progress after each.
    static std::string sha256(const std::filesystem::path& file, std::stop_token stop, const Progress& progress = {},
                              std::size_t chunkSize = standardChunkSize);

    // Copies a regular file into a new file and returns the SHA-256 of the
    // bytes copied, reading the source once: while the next chunk is read,
    // the chunks before it are written on one thread and hashed on another,
    // from the same buffer, so the copy costs little more than the slowest
    // of the three. The copy's pages are sent to the disk as it goes and
    // the whole copy is flushed to the disk before this returns. Never replaces anything: something at `destination` (a
    // dangling link too) is a filesystem_error (file_exists). A source that
    // is a symbolic link or not a regular file is refused. On any failure or
    // a stop (CancellationError) the partial destination is removed.
    static std::string copyAndSha256(const std::filesystem::path& source, const std::filesystem::path& destination,
                                     std::stop_token stop = {}, const Progress& progress = {},
                                     std::size_t chunkSize = copyChunkSize);

    // The SHA-256 of bytes in memory: the 32 raw bytes, or 64 lower-case
    // hexadecimal digits.
    static std::string sha256Digest(std::string_view bytes);
    static std::string sha256Hex(std::string_view bytes);

    // Each byte as two lower-case hexadecimal digits.
    static std::string hexDigits(std::string_view bytes);
};

}  // namespace ovenquill
