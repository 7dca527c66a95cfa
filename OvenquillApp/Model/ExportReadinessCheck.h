#pragma once

// Whether the open project can be exported as a publishing pack: the preset
// that styles it and the report of the export readiness check, computed from
// the model each time it is asked for (nothing is cached, so a report never
// goes stale), and the check of a folder chosen for the pack.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/ProductionReadiness.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <filesystem>

namespace ovenquill {

class ExportReadinessCheck final : public StudioModelPart {
    Q_OBJECT

public:
    explicit ExportReadinessCheck(StudioModel& model) : StudioModelPart(model) {}

    // The preset that styles the project: the listed preset with the
    // project's preset id, else the first listed one; nullptr when no preset
    // is listed.
    const VisualPreset* selectedPreset() const;

    // Whether the project's own preset id is among the listed presets. A
    // project whose preset is not installed here cannot be styled as its
    // author chose, so the export check blocks it.
    bool isProjectPresetAvailable() const;

    // The export readiness report of the open project, its package and its
    // preset, computed anew on every call. Reads the file system (media of
    // the selected takes and audio tracks, the free space of the volume).
    ReadinessReport exportReadiness() const;

    // The check of a folder chosen for the publishing pack: it must be an
    // existing writable folder with enough free space.
    ReadinessReport exportDestinationReadiness(const std::filesystem::path& folder) const;

    // For tests: the file system the checks ask (nullptr: the real one).
    void setFileSystem(const ReadinessFileSystem* fileSystem) { fileSystem_ = fileSystem; }

private:
    const ReadinessFileSystem& fileSystem() const {
        return fileSystem_ ? *fileSystem_ : ReadinessFileSystem::standard();
    }

    const ReadinessFileSystem* fileSystem_ = nullptr;
};

}  // namespace ovenquill
