/*
 * Remembers archived package folders as a set of normalised path strings. Adding, removing and
 * looking up go through the same normalisation, so different spellings of one folder meet in a
 * single entry.
 */
#include "OvenquillCore/ProjectArchiveRegistry.h"

#include "OvenquillCore/ProjectPackageStore.h"

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

std::string ProjectArchiveRegistry::normalizedPath(const fs::path& path) {
    fs::path p = path;
    if (p.is_relative()) {
        std::error_code ec;
        // When no absolute path can be formed, the relative path is kept and still tidied below.
        fs::path absolute = fs::absolute(p, ec);
        if (!ec) p = absolute;
    }
    return ProjectPackageStore::standardized(p).native();
}

ProjectArchiveRegistry::ProjectArchiveRegistry(const std::set<std::string>& paths) {
    for (const auto& p : paths) archivedPaths.insert(normalizedPath(p));
}

bool ProjectArchiveRegistry::contains(const fs::path& package) const {
    return archivedPaths.contains(normalizedPath(package));
}

void ProjectArchiveRegistry::archive(const fs::path& package) { archivedPaths.insert(normalizedPath(package)); }

void ProjectArchiveRegistry::restore(const fs::path& package) { archivedPaths.erase(normalizedPath(package)); }

void ProjectArchiveRegistry::removeMissingProjects(const std::function<bool(const std::string&)>& fileExists) {
    // The predicate receives the stored, already normalised string.
    std::erase_if(archivedPaths, [&](const std::string& p) { return !fileExists(p); });
}

}  // namespace ovenquill
