#pragma once

#include "OvenquillCore/Json.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace ovenquill {

// Which project packages the user has archived: the package stays where it is
// and the library lists it under the archived projects until it is restored.
// A plain value; it does no input or output.
struct ProjectArchiveRegistry {
    // Normalised paths of the archived package folders.
    std::set<std::string> archivedPaths;

    ProjectArchiveRegistry() = default;
    // Each path is normalised before it is kept.
    explicit ProjectArchiveRegistry(const std::set<std::string>& paths);

    // A folder path made absolute, with "." and ".." resolved and no trailing
    // "/"; symbolic links are not resolved.
    static std::string normalizedPath(const std::filesystem::path& path);

    bool contains(const std::filesystem::path& package) const;
    void archive(const std::filesystem::path& package);
    void restore(const std::filesystem::path& package);
    // Keeps exactly the paths for which the predicate answers true.
    void removeMissingProjects(const std::function<bool(const std::string&)>& fileExists);

    // {"archivedPaths": [...]}; paths are read as they are stored.
    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("archivedPaths", self.archivedPaths);
    }

    friend bool operator==(const ProjectArchiveRegistry&, const ProjectArchiveRegistry&) = default;
};

}  // namespace ovenquill
