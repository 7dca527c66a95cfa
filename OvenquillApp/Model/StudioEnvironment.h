#pragma once

// Everything the studio model takes from its surroundings: where the user
// defaults live, where presets come from and go to, and the desktop services
// it asks the user or the file manager with. The application uses standard();
// tests point every location at a temporary folder and answer the panels.

#include "OvenquillApp/Platform/FileManagerService.h"
#include "OvenquillApp/Platform/PlatformPanels.h"
#include "OvenquillApp/Support/ApplicationInfo.h"
#include "OvenquillPresets/Preset.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// The included presets that could be loaded, in their fixed order, and one
// line for each that could not (it is left out; the others stay).
struct IncludedPresetList {
    std::vector<VisualPreset> presets;
    std::vector<std::string> problems;

    IncludedPresetList() = default;
    IncludedPresetList(std::vector<VisualPreset> loaded) : presets(std::move(loaded)) {}  // NOLINT: implicit
};

struct StudioEnvironment {
    // The identifier the application runs under. The one-time migration of
    // legacy preferences runs only under "studio.brasswick.computer"; the installed
    // presets of "studio.brasswick.computer.presetdevelopment" go to a folder of
    // their own.
    std::optional<std::string> applicationIdentifier = std::string(standardApplicationIdentifier);

    // The user defaults (an INI file), and the file the user defaults were
    // kept in under the application's previous identifier: the one-time
    // migration carries its values over.
    QString settingsFile;
    QString legacySettingsFile;

    // Where installed preset files are written and read.
    std::filesystem::path installedPresetsFolder;
    // The read-only preset packs that ship with the application; nothing
    // when the application has no resources folder.
    std::optional<std::filesystem::path> presetPacksFolder;
    // Loads the included presets in their fixed order; a throw counts as none.
    std::function<IncludedPresetList()> loadIncludedPresets;

    // The user's home folder (the preset panel starts in its
    // "Desktop/Recipe preset themes").
    std::filesystem::path homeFolder;

    // Where the program's crash reports are written and looked for.
    std::filesystem::path crashReportsFolder;
    // The version and build the support page and reports show.
    ApplicationInfo applicationInfo;

    std::shared_ptr<PlatformPanels> panels;
    std::shared_ptr<FileManagerService> fileManager;

    static constexpr const char* standardApplicationIdentifier = "studio.brasswick.computer";
    static constexpr const char* presetDevelopmentIdentifier = "studio.brasswick.computer.presetdevelopment";
    // The identifier the application ran under before this one; its user
    // defaults are the legacy preferences.
    static constexpr const char* legacyApplicationIdentifier = "studio.brasswick.mac";

    // The application's own environment: the user defaults in the XDG config
    // folder as "<identifier>.conf", the legacy preferences beside them under
    // the previous identifier's name, installed presets in the XDG
    // data folder's "Brasswick Studio/Presets", the included presets and
    // preset packs from the application's resources, Qt dialogs and the
    // freedesktop file manager.
    static StudioEnvironment standard();

    // "Brasswick Studio/Presets" in the user's data folder, or
    // "Presets-Development" beside it under the preset-development identifier.
    static std::filesystem::path installedPresetsFolderFor(const std::optional<std::string>& applicationIdentifier);

    // Each included preset from the presets folder; a damaged or missing one
    // is left out with a problem line that names it.
    static IncludedPresetList loadIncludedPresetsFrom(const std::filesystem::path& presetsFolder);
};

}  // namespace ovenquill
