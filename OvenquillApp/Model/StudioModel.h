#pragma once

// The application's one model object. It owns the open project with its
// package location, the navigation state of the main window, the recipe
// library, the visual presets, the status and error texts and the handles of
// its background work. Views read its fields, call its operations and never
// touch a file.
//
// Every field has a getter and a setter; the setter stores a new value and
// emits the field's change signal only when the value differs from the stored
// one. In-place edits of the project go through mutateProject(), which always
// notifies. Everything runs on the thread that owns the object (the main
// thread).
//
// Messages: an operation that finishes writes one plain sentence to
// statusMessage; a failing step sets errorMessage to the failure's text and
// statusMessage to "Action failed." (fail()); a request refused because of the
// user's input sets only errorMessage (refuse()); a request that cannot run in
// the current state sets only statusMessage.
//
// The operations are split by area: StudioModel.cpp (state, start-up,
// migration, messages), StudioModelLifecycle.cpp (create, open, save,
// autosave, close, projects folder), StudioModelPresets.cpp,
// StudioModelLibrary.cpp and StudioModelRecovery.cpp.

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/RecipeLibraryEntry.h"
#include "OvenquillApp/Model/RecordingRecoveryNotice.h"
#include "OvenquillApp/Model/StudioEnvironment.h"
#include "OvenquillApp/Model/StudioSettings.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/ProjectArchiveRegistry.h"
#include "OvenquillExport/PublishingPackProgress.h"
#include "OvenquillImport/RecipeImportDraft.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ovenquill {

// Something the last library rebuild passed over, and why: a package that
// could not be loaded, a projects folder that could not be listed, a damaged
// value in the user defaults.
struct LibrarySkippedItem {
    std::string path;
    std::string reason;
    friend bool operator==(const LibrarySkippedItem&, const LibrarySkippedItem&) = default;
};

// Which project an asynchronous piece of work belongs to. Work that waited
// goes on only while the same project (identity and package folder) is open.
struct OpenProjectToken {
    Uuid projectID;
    std::filesystem::path packageURL;
    friend bool operator==(const OpenProjectToken&, const OpenProjectToken&) = default;
};

// The handle of a running background task: asking it to stop sets a flag the
// task checks between its steps.
class TaskHandle {
public:
    TaskHandle() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }
    std::shared_ptr<std::atomic<bool>> flag() const { return cancelled_; }
    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.cancelled_ == b.cancelled_; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

class StudioModel final : public QObject {
    Q_OBJECT

public:
    // The workspace the main window shows; the value is its title.
    enum class Workspace { home, recipe, video, publishing, media, analytics, settings };
    // The page of the Recipes workspace.
    enum class RecipeSection { library, editor };
    // The page of the Settings workspace.
    enum class SettingsSection { general, captureDevices, support };

    // User-defaults keys.
    static constexpr std::string_view recentProjectsKey = "BrasswickStudio.recentProjectPaths.v1";
    static constexpr std::string_view projectsFolderKey = "BrasswickStudio.projectsFolderPath.v1";
    static constexpr std::string_view hiddenProjectPathsKey = "BrasswickStudio.hiddenProjectPaths.v1";
    static constexpr std::string_view archivedProjectPathsKey = "BrasswickStudio.archivedProjectPaths.v1";
    static constexpr std::string_view identityMigrationKey =
        "BrasswickStudio.identityMigration.studio.brasswick.mac.v1";

    // How many paths remembering a project keeps in the recent list.
    static constexpr std::size_t recentProjectsLimit = 40;
    // The pause after the last change before the autosave writes.
    static constexpr int autosaveDelayMilliseconds = 700;

    static constexpr std::string_view actionFailedStatus = "Action failed.";
    static constexpr std::string_view initialStatus = "Create a project to begin.";

    // Builds the model: initial values, the one-time migration of legacy
    // preferences, the projects folder from the user defaults, the presets and
    // the recipe library. No project is reopened. Never fails.
    explicit StudioModel(StudioEnvironment environment, QObject* parent = nullptr);
    ~StudioModel() override;

    StudioModel(const StudioModel&) = delete;
    StudioModel& operator=(const StudioModel&) = delete;

    // --- State -------------------------------------------------------------

    const std::optional<Workspace>& selection() const { return selection_; }
    void setSelection(std::optional<Workspace> value) { assign(selection_, value, &StudioModel::selectionChanged); }

    RecipeSection recipeSection() const { return recipeSection_; }
    void setRecipeSection(RecipeSection value) { assign(recipeSection_, value, &StudioModel::recipeSectionChanged); }

    SettingsSection settingsSection() const { return settingsSection_; }
    void setSettingsSection(SettingsSection value) {
        assign(settingsSection_, value, &StudioModel::settingsSectionChanged);
    }

    // The project being edited; the unsaved starter while no package is open.
    const ProductionProject& project() const { return project_; }
    void setProject(ProductionProject value) { assign(project_, std::move(value), &StudioModel::projectChanged); }
    // Edits the project in place and always notifies.
    void mutateProject(const std::function<void(ProductionProject&)>& edit);

    // The folder of the open package; nothing while no package is open.
    const std::optional<std::filesystem::path>& projectURL() const { return projectURL_; }
    void setProjectURL(std::optional<std::filesystem::path> value) {
        assign(projectURL_, std::move(value), &StudioModel::projectURLChanged);
    }

    const std::optional<std::filesystem::path>& projectsFolderURL() const { return projectsFolderURL_; }
    void setProjectsFolderURL(std::optional<std::filesystem::path> value) {
        assign(projectsFolderURL_, std::move(value), &StudioModel::projectsFolderURLChanged);
    }

    const std::vector<RecipeLibraryEntry>& libraryEntries() const { return libraryEntries_; }
    void setLibraryEntries(std::vector<RecipeLibraryEntry> value) {
        assign(libraryEntries_, std::move(value), &StudioModel::libraryEntriesChanged);
    }

    const std::vector<RecipeLibraryEntry>& archivedLibraryEntries() const { return archivedLibraryEntries_; }
    void setArchivedLibraryEntries(std::vector<RecipeLibraryEntry> value) {
        assign(archivedLibraryEntries_, std::move(value), &StudioModel::archivedLibraryEntriesChanged);
    }

    // What the last library rebuild passed over (not part of the lists).
    const std::vector<LibrarySkippedItem>& librarySkippedItems() const { return librarySkippedItems_; }
    void setLibrarySkippedItems(std::vector<LibrarySkippedItem> value) {
        assign(librarySkippedItems_, std::move(value), &StudioModel::librarySkippedItemsChanged);
    }

    // The included presets, then the others sorted by name.
    const std::vector<VisualPreset>& presets() const { return presets_; }
    void setPresets(std::vector<VisualPreset> value) {
        assign(presets_, std::move(value), &StudioModel::presetsChanged);
    }

    // Ids of the listed presets that are not included presets.
    const std::set<std::string>& localPresetIDs() const { return localPresetIDs_; }
    void setLocalPresetIDs(std::set<std::string> value) {
        assign(localPresetIDs_, std::move(value), &StudioModel::localPresetIDsChanged);
    }

    // Warnings of the last applied recipe import.
    const std::vector<ImportWarning>& importWarnings() const { return importWarnings_; }
    void setImportWarnings(std::vector<ImportWarning> value) {
        assign(importWarnings_, std::move(value), &StudioModel::importWarningsChanged);
    }

    bool isPresentingNewRecipeSetup() const { return isPresentingNewRecipeSetup_; }
    void setPresentingNewRecipeSetup(bool value) {
        assign(isPresentingNewRecipeSetup_, value, &StudioModel::isPresentingNewRecipeSetupChanged);
    }

    bool isPresentingRecipeImport() const { return isPresentingRecipeImport_; }
    void setPresentingRecipeImport(bool value) {
        assign(isPresentingRecipeImport_, value, &StudioModel::isPresentingRecipeImportChanged);
    }

    const std::string& statusMessage() const { return statusMessage_; }
    void setStatusMessage(std::string value) {
        assign(statusMessage_, std::move(value), &StudioModel::statusMessageChanged);
    }

    // The text of the last failure; the main window shows it in an alert and
    // clears it when the alert is dismissed.
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::string> value) {
        assign(errorMessage_, std::move(value), &StudioModel::errorMessageChanged);
    }

    bool isBusy() const { return isBusy_; }
    void setBusy(bool value) { assign(isBusy_, value, &StudioModel::isBusyChanged); }

    const std::optional<std::filesystem::path>& lastExportURL() const { return lastExportURL_; }
    void setLastExportURL(std::optional<std::filesystem::path> value) {
        assign(lastExportURL_, std::move(value), &StudioModel::lastExportURLChanged);
    }

    const std::vector<RecordingRecoveryNotice>& recordingRecoveryNotices() const { return recordingRecoveryNotices_; }
    void setRecordingRecoveryNotices(std::vector<RecordingRecoveryNotice> value) {
        assign(recordingRecoveryNotices_, std::move(value), &StudioModel::recordingRecoveryNoticesChanged);
    }

    const std::optional<Uuid>& selectedFilmingShotID() const { return selectedFilmingShotID_; }
    void setSelectedFilmingShotID(std::optional<Uuid> value) {
        assign(selectedFilmingShotID_, value, &StudioModel::selectedFilmingShotIDChanged);
    }

    bool shouldOpenRecordWorkspace() const { return shouldOpenRecordWorkspace_; }
    void setShouldOpenRecordWorkspace(bool value) {
        assign(shouldOpenRecordWorkspace_, value, &StudioModel::shouldOpenRecordWorkspaceChanged);
    }

    const std::optional<PublishingPackProgress>& exportProgress() const { return exportProgress_; }
    void setExportProgress(std::optional<PublishingPackProgress> value) {
        assign(exportProgress_, std::move(value), &StudioModel::exportProgressChanged);
    }

    // --- Messages ----------------------------------------------------------

    // A failing step: errorMessage becomes the failure's text, then the
    // status "Action failed.".
    void fail(const std::exception& error);
    void fail(const std::string& description);
    // A request refused because of the user's input: only errorMessage.
    void refuse(std::string message);
    // The text shown for a failure.
    static std::string describe(const std::exception& error);

    // --- Project lifecycle (StudioModelLifecycle.cpp) ----------------------

    // Creates a package from the starter in the folder's recipes directory
    // and opens it. True on success.
    bool createProject(std::string_view name, const std::filesystem::path& folder);
    // Lets the user pick a package, then opens it.
    void presentOpenProjectPanel();
    // Opens the package: schema check, then the recovery of interrupted
    // recordings in the background.
    void openProject(const std::filesystem::path& url);
    // (Re)starts the 0.7-second autosave delay.
    void scheduleAutosave();
    // Cancels the delay and saves at once when the project differs from the
    // last saved copy.
    void flushAutosave();
    // Whether an autosave delay is running.
    bool isAutosavePending() const { return autosaveTimer_.isActive(); }
    // Writes the open project; with confirmation, reports where. Without a
    // package it writes nothing (and with confirmation asks for the
    // new-recipe sheet). Never throws.
    void save(bool showConfirmation);
    // Lets the user pick the projects folder and stores it.
    void chooseProjectsFolder();
    // Shows the projects folder's recipes directory (or the folder itself)
    // in the file manager.
    void revealProjectsFolder();

    // The open project for asynchronous work, and whether it is still open.
    std::optional<OpenProjectToken> openProjectToken() const;
    bool isStillOpen(const OpenProjectToken& token) const;
    // Whether the given package folder is the open project's.
    bool isOpenPackage(const std::filesystem::path& url) const;

    // Scans the package for recordings an interruption left behind.
    // Started by openProject; acts only while that package is still open.
    void recoverInterruptedRecordings(const std::filesystem::path& url);

    // --- Presets (StudioModelPresets.cpp) ----------------------------------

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

    // --- Recipe library (StudioModelLibrary.cpp) ---------------------------

    // Rebuilds the active and archived lists from the user defaults and the
    // projects folder. Never fails.
    void refreshLibrary();
    void setLibraryPublished(bool published, const RecipeLibraryEntry& entry);
    void archiveLibraryEntry(const RecipeLibraryEntry& entry);
    void restoreArchivedLibraryEntry(const RecipeLibraryEntry& entry);
    void removeLibraryEntry(const RecipeLibraryEntry& entry);
    void moveLibraryEntryToTrash(const RecipeLibraryEntry& entry);
    // The picture of the entry's card, or nothing.
    std::optional<std::filesystem::path> libraryImageURL(const RecipeLibraryEntry& entry) const;

    // --- Environment -------------------------------------------------------

    StudioSettings& settings() { return *settings_; }
    const StudioEnvironment& environment() const { return environment_; }

signals:
    void selectionChanged();
    void recipeSectionChanged();
    void settingsSectionChanged();
    void projectChanged();
    void projectURLChanged();
    void projectsFolderURLChanged();
    void libraryEntriesChanged();
    void archivedLibraryEntriesChanged();
    void librarySkippedItemsChanged();
    void presetsChanged();
    void localPresetIDsChanged();
    void importWarningsChanged();
    void isPresentingNewRecipeSetupChanged();
    void isPresentingRecipeImportChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void isBusyChanged();
    void lastExportURLChanged();
    void recordingRecoveryNoticesChanged();
    void selectedFilmingShotIDChanged();
    void shouldOpenRecordWorkspaceChanged();
    void exportProgressChanged();
    void importInProgressChanged();

private:
    template <class T, class U>
    void assign(T& field, U&& value, void (StudioModel::*changed)()) {
        if (field == value) return;
        field = std::forward<U>(value);
        emit(this->*changed)();
    }

    // A recipe import is being applied.
    bool importInProgress() const { return importInProgress_; }
    void setImportInProgress(bool value) {
        assign(importInProgress_, value, &StudioModel::importInProgressChanged);
    }

    // Start-up and user defaults (StudioModel.cpp).
    static void migrateLegacyPreferencesIfNeeded(StudioSettings& defaults, const StudioEnvironment& environment);
    void restoreProjectsFolder();
    // A path list of the user defaults; a damaged value reads as empty and
    // is reported in `skipped` when given.
    std::vector<std::string> pathList(std::string_view key, std::vector<LibrarySkippedItem>* skipped = nullptr) const;
    void storePathList(std::string_view key, const std::vector<std::string>& paths);

    // Lifecycle helpers (StudioModelLifecycle.cpp).
    void rememberProject(const std::filesystem::path& url);
    // Writes pending changes of the open project before it is replaced.
    // False when they could not be written (the error is shown).
    bool flushBeforeSwitch();
    // Drops the open project and shows the library. Pending changes are
    // written first; false (and nothing changes) when that fails.
    bool closeCurrentProjectToLibrary();
    void autosaveTimerFired();

    // Presets (StudioModelPresets.cpp).
    void reloadPresets();
    const std::filesystem::path& localPresetsFolderURL() const { return environment_.installedPresetsFolder; }
    // Makes the preset the project's style unless it already is; true when
    // the style changed.
    bool applyPresetStyle(const VisualPreset& preset);

    // Library (StudioModelLibrary.cpp).
    void saveArchiveRegistry(const ProjectArchiveRegistry& registry);
    ProjectArchiveRegistry readArchiveRegistry(std::vector<LibrarySkippedItem>* skipped = nullptr) const;
    void removeFromRecent(const std::string& path);
    void removeFromHidden(const std::string& path);

    // A package loaded by an earlier rebuild, reused while neither its
    // project file nor its markers changed on disk.
    struct CachedPackage {
        std::array<int64_t, 12> fingerprint{};
        ProductionProject project;
        bool hasPublishedExport = false;
    };
    std::optional<CachedPackage> loadLibraryPackage(const std::filesystem::path& url, std::string* failure);

    StudioEnvironment environment_;
    std::unique_ptr<StudioSettings> settings_;

    std::optional<Workspace> selection_ = Workspace::home;
    RecipeSection recipeSection_ = RecipeSection::library;
    SettingsSection settingsSection_ = SettingsSection::general;
    ProductionProject project_;
    std::optional<std::filesystem::path> projectURL_;
    std::optional<std::filesystem::path> projectsFolderURL_;
    std::vector<RecipeLibraryEntry> libraryEntries_;
    std::vector<RecipeLibraryEntry> archivedLibraryEntries_;
    std::vector<LibrarySkippedItem> librarySkippedItems_;
    std::vector<VisualPreset> presets_;
    std::set<std::string> localPresetIDs_;
    std::vector<ImportWarning> importWarnings_;
    bool isPresentingNewRecipeSetup_ = false;
    bool isPresentingRecipeImport_ = false;
    std::string statusMessage_ = std::string(initialStatus);
    std::optional<std::string> errorMessage_;
    bool isBusy_ = false;
    std::optional<std::filesystem::path> lastExportURL_;
    std::vector<RecordingRecoveryNotice> recordingRecoveryNotices_;
    std::optional<Uuid> selectedFilmingShotID_;
    bool shouldOpenRecordWorkspace_ = false;
    std::optional<PublishingPackProgress> exportProgress_;
    bool importInProgress_ = false;

    // Untracked.
    std::optional<TaskHandle> exportTask_;
    QTimer autosaveTimer_;  // the pending debounced autosave
    std::optional<ProductionProject> lastSavedProject_;
    std::unordered_map<std::string, CachedPackage> libraryCache_;
};

template <>
struct EnumStrings<StudioModel::Workspace> {
    using W = StudioModel::Workspace;
    static constexpr std::array table{
        std::pair{W::home, std::string_view("Home")},
        std::pair{W::recipe, std::string_view("Recipes")},
        std::pair{W::video, std::string_view("Video Studio")},
        std::pair{W::publishing, std::string_view("Publishing")},
        std::pair{W::media, std::string_view("Media Library")},
        std::pair{W::analytics, std::string_view("Analytics")},
        std::pair{W::settings, std::string_view("Settings")},
    };
};

template <>
struct EnumStrings<StudioModel::RecipeSection> {
    using S = StudioModel::RecipeSection;
    static constexpr std::array table{
        std::pair{S::library, std::string_view("Recipe Library")},
        std::pair{S::editor, std::string_view("Recipe Editor")},
    };
};

template <>
struct EnumStrings<StudioModel::SettingsSection> {
    using S = StudioModel::SettingsSection;
    static constexpr std::array table{
        std::pair{S::general, std::string_view("General")},
        std::pair{S::captureDevices, std::string_view("Capture Devices")},
        std::pair{S::support, std::string_view("Support")},
    };
};

}  // namespace ovenquill
