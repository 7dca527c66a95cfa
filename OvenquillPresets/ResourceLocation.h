#pragma once

// Where the application's read-only resources (included presets, preset
// packs, fonts, artwork) are found at run time.

#include <filesystem>
#include <optional>
#include <vector>

namespace ovenquill {

// Names a resources folder to use before any other (tests and packagers).
inline constexpr const char* resourceRootVariable = "OVENQUILL_RESOURCE_ROOT";

// The folders that may hold the resources, in the order they are tried:
// $OVENQUILL_RESOURCE_ROOT when set, then "share/ovenquill" beside the
// program's own folder (<program folder>/../share/ovenquill, the installed
// layout), then the source tree's "resources" folder (a build tree).
std::vector<std::filesystem::path> resourceRootCandidates();

// The first candidate that is a folder, or nothing.
std::optional<std::filesystem::path> findResourceRoot();

// The resources folder. Throws std::filesystem::filesystem_error (no such
// file) naming the first candidate when none of them exists.
std::filesystem::path resourceRoot();

// The presets resources: the included presets live in "presets" (in its
// "Included" subfolder or at its top level).
std::filesystem::path presetsResourceFolder();

// Read-only presets that ship besides the included ones.
std::filesystem::path presetPacksResourceFolder();

}  // namespace ovenquill
