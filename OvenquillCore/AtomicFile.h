#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ovenquill {

// Writes bytes to a temporary file in the destination's folder, flushes it to
// disk and renames it over the destination, so readers see the old file or the
// new one and never a partial one. The folder must exist. Throws
// std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes);

// Reads a whole file. Throws std::filesystem::filesystem_error when it cannot
// be read, or when it is larger than maxBytes.
std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes = UINTMAX_MAX);

}  // namespace ovenquill
