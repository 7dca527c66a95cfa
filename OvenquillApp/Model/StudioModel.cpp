#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"

#include <QFileInfo>
#include <QStringList>

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Fills in what the caller left empty with the application's own services.
StudioEnvironment completed(StudioEnvironment env) {
    bool needsStandard = env.settingsFile.isEmpty() || env.legacySettingsFile.isEmpty() ||
                         env.installedPresetsFolder.empty() || env.homeFolder.empty() || !env.panels ||
                         !env.fileManager;
    if (!needsStandard) return env;
    StudioEnvironment standard = StudioEnvironment::standard();
    if (env.settingsFile.isEmpty()) env.settingsFile = standard.settingsFile;
    if (env.legacySettingsFile.isEmpty()) env.legacySettingsFile = standard.legacySettingsFile;
    if (env.installedPresetsFolder.empty()) {
        env.installedPresetsFolder = StudioEnvironment::installedPresetsFolderFor(env.applicationIdentifier);
    }
    if (env.homeFolder.empty()) env.homeFolder = standard.homeFolder;
    if (!env.panels) env.panels = standard.panels;
    if (!env.fileManager) env.fileManager = standard.fileManager;
    return env;
}

}  // namespace

StudioModel::StudioModel(StudioEnvironment environment, QObject* parent)
    : QObject(parent),
      environment_(completed(std::move(environment))),
      settings_(std::make_unique<StudioSettings>(environment_.settingsFile)),
      project_(makeStarterProject()) {
    autosaveTimer_.setSingleShot(true);
    autosaveTimer_.setInterval(autosaveDelayMilliseconds);
    autosaveTimer_.setTimerType(Qt::PreciseTimer);  // QTimer runs on the monotonic clock
    connect(&autosaveTimer_, &QTimer::timeout, this, &StudioModel::autosaveTimerFired);

    migrateLegacyPreferencesIfNeeded(*settings_, environment_);
    restoreProjectsFolder();
    reloadPresets();
    refreshLibrary();
}

StudioModel::~StudioModel() = default;

void StudioModel::mutateProject(const std::function<void(ProductionProject&)>& edit) {
    edit(project_);
    emit projectChanged();
}

// --- Messages ----------------------------------------------------------------

std::string StudioModel::describe(const std::exception& error) {
    if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        std::string reason = fsError->code().message();
        if (!reason.empty()) reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
        std::string name = fsError->path1().filename().string();
        if (name.empty()) name = fsError->path1().string();
        if (name.empty()) return "The operation could not be completed. " + reason + ".";
        return "The operation on “" + name + "” could not be completed. " + reason + ".";
    }
    return error.what();
}

void StudioModel::fail(const std::exception& error) { fail(describe(error)); }

void StudioModel::fail(const std::string& description) {
    setErrorMessage(description);
    setStatusMessage(std::string(actionFailedStatus));
}

void StudioModel::refuse(std::string message) { setErrorMessage(std::move(message)); }

// --- Start-up ----------------------------------------------------------------

void StudioModel::migrateLegacyPreferencesIfNeeded(StudioSettings& defaults, const StudioEnvironment& environment) {
    if (!environment.applicationIdentifier ||
        *environment.applicationIdentifier != StudioEnvironment::standardApplicationIdentifier) {
        return;
    }
    if (defaults.boolean(identityMigrationKey)) return;
    if (!environment.legacySettingsFile.isEmpty() && QFileInfo(environment.legacySettingsFile).isFile()) {
        QSettings legacy(environment.legacySettingsFile, QSettings::IniFormat);
        QSettings& current = defaults.qsettings();
        const QStringList keys = legacy.allKeys();
        for (const QString& key : keys) {
            if (current.contains(key) && current.value(key).isValid()) continue;
            current.setValue(key, legacy.value(key));
        }
    }
    defaults.setBool(identityMigrationKey, true);
    defaults.sync();
}

void StudioModel::restoreProjectsFolder() {
    std::optional<std::string> stored = settings_->string(projectsFolderKey);
    if (!stored || stored->empty()) return;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(*stored), ec);
    if (ec) return;
    setProjectsFolderURL(ProjectPackageStore::standardized(folder));
}

std::vector<std::string> StudioModel::pathList(std::string_view key, std::vector<LibrarySkippedItem>* skipped) const {
    bool malformed = false;
    std::optional<std::vector<std::string>> stored = settings_->stringList(key, &malformed);
    if (malformed && skipped) {
        skipped->push_back({std::string(key), "The stored list could not be read and was ignored."});
    }
    if (!stored) return {};
    std::vector<std::string> out;
    out.reserve(stored->size());
    for (std::string& path : *stored) {
        if (path.empty() || path.front() != '/') {
            if (skipped) skipped->push_back({path, "The stored path in " + std::string(key) + " is not a full path."});
            continue;
        }
        out.push_back(std::move(path));
    }
    return out;
}

void StudioModel::storePathList(std::string_view key, const std::vector<std::string>& paths) {
    // Writing the list it already holds would only rewrite the file.
    bool malformed = false;
    std::optional<std::vector<std::string>> stored = settings_->stringList(key, &malformed);
    if (stored && !malformed && *stored == paths) return;
    settings_->setStringList(key, paths);
    settings_->sync();
}

}  // namespace ovenquill
