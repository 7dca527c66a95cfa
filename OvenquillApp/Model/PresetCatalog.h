#pragma once

// The visual presets the studio lists (the included ones, then the preset
// packs' and the installed ones by name), installing preset files and
// applying a preset to the open project's style.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillPresets/Preset.h"
#endif

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

class PresetCatalog final : public StudioModelPart {
    Q_OBJECT

public:
    explicit PresetCatalog(StudioModel& model) : StudioModelPart(model) {}

    // The included presets, then the others sorted by name.
    const std::vector<VisualPreset>& presets() const { return presets_; }
    // Ids of the listed presets that are not included presets.
    const std::set<std::string>& localPresetIDs() const { return localPresetIDs_; }

    // The listed preset with the project's preset id; the first listed preset
    // when none has it; nullptr when none is listed.
    const VisualPreset* selectedPreset() const;
    // Lets the user pick a preset file, then installs it.
    void presentPresetImportPanel();
    // Validates and installs a preset file, then applies it to the open
    // project when there is one.
    void installLocalPreset(const std::filesystem::path& file);
    // Applies a listed preset to the project's style and saves.
    void selectPreset(std::string_view id);

    // Lists the included presets and those installed in the local presets
    // folder again (start-up and after an install).
    void reloadPresets();

signals:
    void presetsChanged();
    void localPresetIDsChanged();

private:
    void setPresets(std::vector<VisualPreset> value) {
        assign(this, presets_, std::move(value), &PresetCatalog::presetsChanged);
    }
    void setLocalPresetIDs(std::set<std::string> value) {
        assign(this, localPresetIDs_, std::move(value), &PresetCatalog::localPresetIDsChanged);
    }

    const std::filesystem::path& localPresetsFolderURL() const;
    // Makes the preset the project's style unless it already is; true when
    // the style changed.
    bool applyPresetStyle(const VisualPreset& preset);

    std::vector<VisualPreset> presets_;
    std::set<std::string> localPresetIDs_;
    bool reportedIncludedProblems_ = false;
};

}  // namespace ovenquill
