// The export readiness of the open project and of a pack folder.

#include "OvenquillApp/Model/ExportReadinessCheck.h"

#include "OvenquillApp/Model/StudioModel.h"

#include <algorithm>

namespace ovenquill {

const VisualPreset* ExportReadinessCheck::selectedPreset() const { return model_.presetCatalog().selectedPreset(); }

bool ExportReadinessCheck::isProjectPresetAvailable() const {
    const std::string& id = model_.session().project().style.presetID.str();
    const std::vector<VisualPreset>& presets = model_.presetCatalog().presets();
    return std::any_of(presets.begin(), presets.end(), [&](const VisualPreset& p) { return p.id.str() == id; });
}

ReadinessReport ExportReadinessCheck::exportReadiness() const {
    const ProjectSession& session = model_.session();
    return ProductionReadiness::exportProject(session.project(), session.projectURL(), isProjectPresetAvailable(),
                                              std::nullopt, fileSystem());
}

ReadinessReport ExportReadinessCheck::exportDestinationReadiness(const std::filesystem::path& folder) const {
    return ProductionReadiness::exportDestination(folder, std::nullopt, fileSystem());
}

}  // namespace ovenquill
