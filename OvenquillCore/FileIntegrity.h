#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovenquill {

// SHA-256 of files of any size, read in fixed-size chunks so that memory use
// stays at one chunk, and of bytes in memory: the one SHA-256 helper. Safe to call from any thread.
class FileIntegrity {
public:
    // The chunk size every caller passes: 1 MiB.
    static constexpr std::size_t standardChunkSize = 1'048'576;

    // The SHA-256 of the file's content as 64 lower-case hexadecimal digits.
    // Throws std::filesystem::filesystem_error when the file cannot be opened
    // or read (missing, unreadable, a folder); no partial digest is returned.
    // Throws std::invalid_argument for a chunk size of 0.
    static std::string sha256(const std::filesystem::path& file, std::size_t chunkSize = standardChunkSize);

    // The SHA-256 of bytes in memory: the 32 raw bytes, or 64 lower-case
    // hexadecimal digits.
    static std::string sha256Digest(std::string_view bytes);
    static std::string sha256Hex(std::string_view bytes);

    // Each byte as two lower-case hexadecimal digits.
    static std::string hexDigits(std::string_view bytes);
};

}  // namespace ovenquill
