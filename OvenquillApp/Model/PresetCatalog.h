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
    // Applies a listed preset to the project's style and saves. When that
    // would set some of the cook's edits of the style back to the preset's,
    // the user is asked first, naming them; Cancel changes nothing.
    void selectPreset(std::string_view id);

    // The cook's edits of the project's style that choosing the preset would
    // set back to the preset's own: slide texts, designs and durations, the
    // accent colour and logo, the default transition and removed slides.
    // None when the preset is already the project's.
    struct StyleEdits {
        std::vector<std::string> items;  // "your intro and outro designs", "the default transition", …
        bool plural = false;             // whether the items read as more than one thing

        // "Your intro design and the removed outro will be reset to this
        // style's.", or, once done, "… were reset to this style's."; empty
        // when there are none.
        std::string sentence(bool done) const;
    };
    StyleEdits styleEditsResetBy(const VisualPreset& preset) const;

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
    // Asks before a style change that resets the cook's edits; true when
    // there are none, or the user goes ahead and the style is still the one
    // asked about.
    bool confirmStyleChange(const VisualPreset& preset, const StyleEdits& edits);
    // " <sentence>" for the status after the change; empty without edits.
    static std::string resetNote(const StyleEdits& edits);

    std::vector<VisualPreset> presets_;
    std::set<std::string> localPresetIDs_;
    bool reportedIncludedProblems_ = false;
};

}  // namespace ovenquill
