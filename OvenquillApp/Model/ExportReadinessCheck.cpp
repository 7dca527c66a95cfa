// The export readiness of the open project and of a pack folder.

#include "OvenquillApp/Model/ExportReadinessCheck.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RenderPlanner.h"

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
    ReadinessReport report = ProductionReadiness::exportProject(session.project(), session.projectURL(),
                                                                isProjectPresetAvailable(), std::nullopt, fileSystem());
    // The exporter's own checks before it renders, so that a ready report
    // never ends in an export that stops before its first frame.
    const VisualPreset* preset = selectedPreset();
    if (!session.projectURL() || !preset) return report;
    const RenderPlan plan = RenderPlanner::makePlan(session.project(), *preset);
    for (PublishingPackCheckFailure& failed : PublishingPackExporter::failedChecks(session.project(), *preset, plan)) {
        const bool known = std::any_of(report.issues.begin(), report.issues.end(),
                                       [&](const ReadinessIssue& issue) { return issue.code == failed.issue.code; });
        if (!known) report.issues.push_back(std::move(failed.issue));
    }
    return report;
}

ReadinessReport ExportReadinessCheck::exportDestinationReadiness(const std::filesystem::path& folder) const {
    return ProductionReadiness::exportDestination(folder, std::nullopt, fileSystem());
}

}  // namespace ovenquill
