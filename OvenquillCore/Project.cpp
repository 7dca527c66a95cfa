/*
 * Assembles a project from its parts, creating a shot plan from the recipe when none is given, and
 * tells whether the filming approval still matches the current recipe.
 */
#include "OvenquillCore/Project.h"

#include <utility>

namespace ovenquill {

// The recipe parameter has been moved from by the time a plan is seeded, so seeding reads the
// member through this->recipe. That needs recipe to be declared before shotPlan in the class,
// since members are initialised in declaration order.
ProductionProject::ProductionProject(int64_t schemaVersion, ProjectIdentity identity, Recipe recipe,
                                     std::optional<ShotPlan> shotPlan, std::vector<Take> takes,
                                     std::vector<EditDecision> editDecisions, std::vector<Uuid> timelineSlotShotIDs,
                                     std::vector<RecipeTestSession> testingSessions,
                                     std::vector<RecipeVersionSnapshot> recipeVersions,
                                     std::optional<ReadyToFilmApproval> readyToFilmApproval,
                                     std::vector<ProjectAudioTrack> audioTracks, StyleSelection style,
                                     ExportSettings exportSettings)
    : schemaVersion(schemaVersion),
      identity(std::move(identity)),
      recipe(std::move(recipe)),
      shotPlan(shotPlan ? std::move(*shotPlan) : ShotPlan::seeded(this->recipe)),
      takes(std::move(takes)),
      editDecisions(std::move(editDecisions)),
      timelineSlotShotIDs(std::move(timelineSlotShotIDs)),
      testingSessions(std::move(testingSessions)),
      recipeVersions(std::move(recipeVersions)),
      readyToFilmApproval(std::move(readyToFilmApproval)),
      audioTracks(std::move(audioTracks)),
      style(std::move(style)),
      exportSettings(std::move(exportSettings)) {}

// The approval keeps the recipe it was given for, so a later edit that makes the two unequal ends
// readiness, and undoing that edit restores it.
bool ProductionProject::isRecipeReadyToFilm() const {
    return readyToFilmApproval && readyToFilmApproval->recipe == recipe;
}

}  // namespace ovenquill
