/*
 * Builds the set of folders, settings paths and services that the studio model runs on. The
 * standard setup fills plain values at once, but leaves reading the included presets to a stored
 * function, so that preset files are opened only when it is called. A resource folder that can't
 * be resolved leaves the preset packs unset instead of stopping the setup.
 */
#include "OvenquillApp/Model/StudioEnvironment.h"

#include "OvenquillApp/Support/CrashReporter.h"
#include "OvenquillPresets/IncludedPresets.h"
#include "OvenquillPresets/LocalPresetStore.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QDir>
#include <QtGlobal>
#include <QStandardPaths>

#include <cstdlib>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

fs::path StudioEnvironment::installedPresetsFolderFor(const std::optional<std::string>& applicationIdentifier) {
    fs::path folder = LocalPresetStore::defaultFolder();
    if (applicationIdentifier && *applicationIdentifier == presetDevelopmentIdentifier) {
        // Taking the parent swaps only the last path component: ".../Brasswick Studio/Presets"
        // becomes ".../Brasswick Studio/Presets-Development".
        return folder.parent_path() / "Presets-Development";
    }
    return folder;
}

IncludedPresetList StudioEnvironment::loadIncludedPresetsFrom(const fs::path& presetsFolder) {
    IncludedPresetList list;
    for (std::string_view name : IncludedPresets::names) {
        // The try sits inside the loop, so one failing preset doesn't stop the later names from
        // loading, and the order of the names is kept.
        try {
            list.presets.push_back(IncludedPresets::loadOne(name, presetsFolder));
        } catch (const std::exception& error) {
            list.problems.push_back("The included preset “" + std::string(name) +
                                    "” could not be loaded and was left out. Reinstall Brasswick Studio to restore "
                                    "it.");
            // The cause goes only to the log; the problem line above carries just the preset's
            // name.
            qWarning("Included preset %s could not be loaded: %s", std::string(name).c_str(), error.what());
        }
    }
    return list;
}

StudioEnvironment StudioEnvironment::standard() {
    StudioEnvironment env;
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With an empty folder the joined path would start at the file system root.
    if (config.isEmpty()) config = QDir::tempPath();
    env.settingsFile =
        config + QStringLiteral("/") + QLatin1String(standardApplicationIdentifier) + QStringLiteral(".conf");
    env.legacySettingsFile =
        config + QStringLiteral("/") + QLatin1String(legacyApplicationIdentifier) + QStringLiteral(".conf");
    env.installedPresetsFolder = installedPresetsFolderFor(env.applicationIdentifier);
    if (findResourceRoot()) {
        try {
            env.presetPacksFolder = presetPacksResourceFolder();
        } catch (const std::exception&) {
            env.presetPacksFolder.reset();
        }
    }
    // The folder is looked up on each call, so a throw from the lookup reaches whoever loads the
    // presets, not standard().
    env.loadIncludedPresets = [] { return loadIncludedPresetsFrom(presetsResourceFolder()); };
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to Qt's home path.
    env.homeFolder = home && *home ? fs::path(home) : fs::path(QDir::homePath().toStdString());
    env.crashReportsFolder = CrashReporter::defaultFolder();
    env.applicationInfo = ApplicationInfo::compiled();
    // Needs homeFolder, so it must come after the line that sets it.
    env.panels = std::make_shared<QtPlatformPanels>(env.homeFolder);
    env.fileManager = std::make_shared<DesktopFileManagerService>();
    return env;
}

}  // namespace ovenquill
