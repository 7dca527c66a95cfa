#pragma once

#include "OvenquillCore/Project.h"

#include <filesystem>
#include <string>

namespace ovenquill {

// The production stage a library project has reached.
enum class DashboardStage { draft, readyToFilm, filming, editing, published };

// One project package of the recipe library: a snapshot made when the
// library was last rebuilt. Entries are never edited in place.
struct RecipeLibraryEntry {
    std::filesystem::path url;  // the package folder, standardised
    ProductionProject project;  // as loaded from its project.json
    bool hasPublishedExport = false;

    // The standardised path; two entries of one package share it.
    std::string id() const { return url.string(); }

    friend bool operator==(const RecipeLibraryEntry&, const RecipeLibraryEntry&) = default;
};

}  // namespace ovenquill
