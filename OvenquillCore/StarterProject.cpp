/*
 * Builds a blank manual recipe, an identity, a preset choice and export settings, then moves them
 * into one ProductionProject.
 */
#include "OvenquillCore/StarterProject.h"

#include "OvenquillCore/Date.h"

namespace ovenquill {

ProductionProject makeStarterProject() {
    // Read once, so that the import time and both times in the identity are equal.
    Date now = Date::now();

    Recipe recipe;
    recipe.id = Uuid::random();
    recipe.title = "Untitled Recipe";
    recipe.slug = "untitled-recipe";
    InstructionSection section;
    section.id = Uuid::random();
    recipe.instructionSections = {section};
    recipe.provenance.kind = ImportSourceKind::manual;
    recipe.provenance.importedAt = now;

    // Copies the title before the return moves recipe away.
    ProjectIdentity identity{Uuid::random(), recipe.title, now, now};

    StyleSelection style;
    style.presetID = "com.ovenquill.included.editorial-light";
    style.presetVersion = "1.0.0";
    style.displayName = "Editorial Light";

    ExportSettings exportSettings;
    // Walks the enum's cases instead of naming them, so a case added to enumCases is selected here
    // too.
    for (VideoAspect aspect : enumCases<VideoAspect>()) exportSettings.videoAspects.insert(aspect);
    for (ExportArtifactKind kind : enumCases<ExportArtifactKind>()) exportSettings.artifacts.insert(kind);
    exportSettings.videoBitrate = 12'000'000;

    return ProductionProject(ProductionProject::currentSchemaVersion, std::move(identity), std::move(recipe),
                             std::nullopt, {}, {}, {}, {}, {}, std::nullopt, {}, std::move(style),
                             std::move(exportSettings));
}

}  // namespace ovenquill
