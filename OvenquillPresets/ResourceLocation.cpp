/*
 * Builds an ordered list of possible resource folders and settles on the first that is a
 * directory. The two subfolder functions go through resourceRoot(), so they throw when no
 * candidate exists. Nothing is cached: a later call reads the environment and the disk again.
 */
#include "OvenquillPresets/ResourceLocation.h"

#include <cstdlib>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> programFolder() {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program.parent_path();
}

}  // namespace

std::vector<fs::path> resourceRootCandidates() {
    std::vector<fs::path> out;
    // A variable that is set but empty counts as unset.
    if (const char* variable = std::getenv(resourceRootVariable); variable && *variable) {
        out.emplace_back(variable);
    }
    if (auto folder = programFolder()) {
        // A program in /opt/x/bin gives /opt/x/share/ovenquill; the ".." is folded as text,
        // without a look at the disk.
        out.push_back((*folder / ".." / "share" / "ovenquill").lexically_normal());
    }
#ifdef OVENQUILL_SOURCE_DIR
    out.push_back(fs::path(OVENQUILL_SOURCE_DIR) / "resources");
#endif
    return out;
}

std::optional<fs::path> findResourceRoot() {
    for (const auto& candidate : resourceRootCandidates()) {
        std::error_code error;
        // With an error code, a candidate that cannot be examined counts as no folder and the
        // search goes on.
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return std::nullopt;
}

fs::path resourceRoot() {
    if (auto root = findResourceRoot()) return *root;
    auto candidates = resourceRootCandidates();
    fs::path first = candidates.empty() ? fs::path("resources") : candidates.front();
    throw fs::filesystem_error("the application resources could not be found", first,
                               std::make_error_code(std::errc::no_such_file_or_directory));
}

fs::path presetsResourceFolder() { return resourceRoot() / "presets"; }

fs::path presetPacksResourceFolder() { return resourceRoot() / "PresetPacks"; }

}  // namespace ovenquill
