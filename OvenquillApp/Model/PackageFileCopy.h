#pragma once

// Copying a file the user chose into a project package so that the package
// never holds half a copy: the bytes go to a temporary file beside the
// destination, are flushed to disk and only then renamed over it. An earlier
// file at the destination stays as it was until the rename.

#include <filesystem>
#include <string>

namespace ovenquill {

// Copies `source` (a regular file, read and never changed) to `destination`,
// whose folder must exist. Throws std::filesystem::filesystem_error; on a
// failure no temporary file is left and the destination is untouched.
void copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& destination);

// Refuses a file the user chose that is not a regular file of its own: a
// symbolic link (which could lead anywhere), a folder, a device or a pipe.
// `kind` names what was asked for in the message ("receipt"). Throws
// std::runtime_error, or std::filesystem::filesystem_error when the file
// cannot be looked at.
void requireChosenRegularFile(const std::filesystem::path& file, const std::string& kind);

// Copies `source` to a new `destination` in a package folder that exists:
// the bytes go to a hidden file beside it and are moved into place without
// replacing anything (an existing file there fails with EEXIST). Nothing is
// left behind on a failure.
void copyIntoPackageWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination);

// The lower-cased extension of a chosen file without its dot when it is a
// plain run of up to 16 letters and digits, fit to name the copy in the
// package; empty otherwise.
std::string plainExtension(const std::filesystem::path& file);

// The file's name in curly quotes, for messages: “soup.m4a”.
std::string quotedFileName(const std::filesystem::path& file);

// Removes `file` if it is there; a failure is not reported (for leftovers
// of work that failed or was dropped).
void removeQuietly(const std::filesystem::path& file);

}  // namespace ovenquill
