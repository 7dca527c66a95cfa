#pragma once

// Copying a file the user chose into a project package so that the package
// never holds half a copy: the bytes go to a temporary file beside the
// destination, are flushed to disk and only then renamed over it. An earlier
// file at the destination stays as it was until the rename.

#include <filesystem>

namespace ovenquill {

// Copies `source` (a regular file, read and never changed) to `destination`,
// whose folder must exist. Throws std::filesystem::filesystem_error; on a
// failure no temporary file is left and the destination is untouched.
void copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace ovenquill
