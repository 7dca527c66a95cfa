#pragma once

// A recipe project's status, worked out in one place for every view that
// shows it: the library card's stage badge, the dashboard's counts and the
// recipe editor's readiness bar. Pure functions of the project and whether it
// counts as published.

#include "OvenquillApp/Model/RecipeActions.h"
#include "OvenquillApp/Model/RecipeLibraryEntry.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace ovenquill {

class StudioModel;

struct RecipeStatus {
    // How far the production has come: published (a pack was exported or
    // the recipe was marked published), editing (any edit decision),
    // filming (any take), ready to film (an approval that holds the current
    // recipe), otherwise draft. The first that holds wins.
    DashboardStage stage = DashboardStage::draft;
    // The recipe's own approval: draft without one, ready to film while it
    // holds the current recipe, updated draft once the recipe changed.
    RecipeActions::RecipeReadinessState readiness = RecipeActions::RecipeReadinessState::draft;

    friend bool operator==(const RecipeStatus&, const RecipeStatus&) = default;
};

RecipeActions::RecipeReadinessState recipeReadinessState(const ProductionProject& project);
RecipeStatus recipeStatus(const ProductionProject& project, bool published);
RecipeStatus recipeStatus(const RecipeLibraryEntry& entry);

// Whether the library lists the package as published; false when it does
// not list the package at all. Paths are compared standardised.
bool isListedAsPublished(const std::vector<RecipeLibraryEntry>& entries, const std::filesystem::path& package);

// The open project's status: its current project, published as the library
// lists its package. The starter without a package is never published.
RecipeStatus openProjectStatus(const StudioModel& model);

}  // namespace ovenquill
