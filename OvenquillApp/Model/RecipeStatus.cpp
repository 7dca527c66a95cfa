/*
 * Derives a project's stage and readiness from its approval, takes, edit decisions and a published
 * flag. The two-argument recipeStatus holds the rules; the entry overload passes it the entry's
 * flag, and openProjectStatus finds that flag by looking the open package up in the active library
 * list.
 */
#include "OvenquillApp/Model/RecipeStatus.h"

#include "OvenquillApp/Model/StudioModel.h"

#include <algorithm>

namespace ovenquill {

namespace fs = std::filesystem;

RecipeActions::RecipeReadinessState recipeReadinessState(const ProductionProject& project) {
    using State = RecipeActions::RecipeReadinessState;
    if (!project.readyToFilmApproval) return State::draft;
    return project.isRecipeReadyToFilm() ? State::readyToFilm : State::updatedDraft;
}

RecipeStatus recipeStatus(const ProductionProject& project, bool published) {
    RecipeStatus status;
    status.readiness = recipeReadinessState(project);
    // The later stage hides the earlier one: a project with two takes and one edit decision is
    // editing, while its readiness may still be draft.
    if (published) {
        status.stage = DashboardStage::published;
    } else if (!project.editDecisions.empty()) {
        status.stage = DashboardStage::editing;
    } else if (!project.takes.empty()) {
        status.stage = DashboardStage::filming;
    } else if (status.readiness == RecipeActions::RecipeReadinessState::readyToFilm) {
        status.stage = DashboardStage::readyToFilm;
    } else {
        status.stage = DashboardStage::draft;
    }
    return status;
}

RecipeStatus recipeStatus(const RecipeLibraryEntry& entry) {
    return recipeStatus(entry.project, entry.hasPublishedExport);
}

bool isListedAsPublished(const std::vector<RecipeLibraryEntry>& entries, const fs::path& package) {
    // Purely textual, so "a/./b" matches "a/b" but links are not followed.
    const fs::path wanted = package.lexically_normal();
    return std::any_of(entries.begin(), entries.end(), [&](const RecipeLibraryEntry& entry) {
        return entry.hasPublishedExport && entry.url.lexically_normal() == wanted;
    });
}

RecipeStatus openProjectStatus(const StudioModel& model) {
    const std::optional<fs::path>& package = model.session().projectURL();
    // The archived list is not consulted.
    bool published = package && isListedAsPublished(model.library().libraryEntries(), *package);
    return recipeStatus(model.session().project(), published);
}

}  // namespace ovenquill
