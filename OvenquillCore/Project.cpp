#include "OvenquillCore/Project.h"

#include <utility>

namespace ovenquill {

ProductionProject::ProductionProject(int64_t schemaVersion, ProjectIdentity identity, Recipe recipe,
                                     std::optional<ShotPlan> shotPlan, std::vector<Take> takes,
                                     std::vector<EditDecision> editDecisions,
                                     std::vector<Uuid> timelineSlotShotIDs,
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

bool ProductionProject::isRecipeReadyToFilm() const {
    return readyToFilmApproval && readyToFilmApproval->recipe == recipe;
}

ProductionProject ProductionProject::fromJson(const json::ObjectReader& r) {
    ProductionProject p;
    p.schemaVersion = r.required<int64_t>("schemaVersion");
    p.identity = r.required<ProjectIdentity>("identity");
    p.recipe = r.required<Recipe>("recipe");
    p.shotPlan = r.required<ShotPlan>("shotPlan");
    p.takes = r.required<std::vector<Take>>("takes");
    p.editDecisions = r.required<std::vector<EditDecision>>("editDecisions");
    p.timelineSlotShotIDs = r.optionalOr<std::vector<Uuid>>("timelineSlotShotIDs", {});
    p.testingSessions = r.optionalOr<std::vector<RecipeTestSession>>("testingSessions", {});
    p.recipeVersions = r.optionalOr<std::vector<RecipeVersionSnapshot>>("recipeVersions", {});
    p.readyToFilmApproval = r.optional<ReadyToFilmApproval>("readyToFilmApproval");
    p.audioTracks = r.optionalOr<std::vector<ProjectAudioTrack>>("audioTracks", {});
    p.style = r.required<StyleSelection>("style");
    p.exportSettings = r.required<ExportSettings>("exportSettings");
    return p;
}

void ProductionProject::toJson(json::ObjectWriter& w) const {
    w.set("schemaVersion", schemaVersion);
    w.set("identity", identity);
    w.set("recipe", recipe);
    w.set("shotPlan", shotPlan);
    w.set("takes", takes);
    w.set("editDecisions", editDecisions);
    w.set("timelineSlotShotIDs", timelineSlotShotIDs);
    w.set("testingSessions", testingSessions);
    w.set("recipeVersions", recipeVersions);
    w.set("readyToFilmApproval", readyToFilmApproval);
    w.set("audioTracks", audioTracks);
    w.set("style", style);
    w.set("exportSettings", exportSettings);
}

}  // namespace ovenquill
