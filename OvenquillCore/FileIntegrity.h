#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ovenquill {

// SHA-256 of files of any size, read in fixed-size chunks so that memory use
// stays at one chunk. Safe to call from any thread.
class FileIntegrity {
public:
    // The chunk size every caller passes: 1 MiB.
    static constexpr std::size_t standardChunkSize = 1'048'576;

    // The SHA-256 of the file's content as 64 lower-case hexadecimal digits.
    // Throws std::filesystem::filesystem_error when the file cannot be opened
    // or read (missing, unreadable, a folder); no partial digest is returned.
    // Throws std::invalid_argument for a chunk size of 0.
    static std::string sha256(const std::filesystem::path& file, std::size_t chunkSize = standardChunkSize);
};

}  // namespace ovenquill
