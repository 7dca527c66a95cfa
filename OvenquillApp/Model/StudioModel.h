#pragma once

// The application's one model object, the one the views are given. It owns
// focused parts, each with its own fields, change signals and operations, and
// keeps what they share: the status and error messages, the running jobs, the
// user defaults and the environment. Views read fields, call operations and
// never touch a file.
//
// Which part owns what:
//
//   session()        ProjectSession   the open project and its package:
//                                     project, projectURL, mutateProject,
//                                     createProject, openProject,
//                                     presentOpenProjectPanel, save, the
//                                     Save command,
//                                     scheduleAutosave, flushAutosave,
//                                     hasUnsavedChanges, openProjectToken,
//                                     isStillOpen, isOpenPackage, recovery
//                                     notices
//   library()        RecipeLibrary    projectsFolderURL, libraryEntries,
//                                     archivedLibraryEntries,
//                                     librarySkippedItems, refreshLibrary,
//                                     archive, restore, remove, trash,
//                                     published mark, libraryImageURL,
//                                     chooseProjectsFolder,
//                                     revealProjectsFolder
//   presetCatalog()  PresetCatalog    presets, localPresetIDs, selectedPreset,
//                                     presentPresetImportPanel,
//                                     installLocalPreset, selectPreset
//   recipeImport()   RecipeImport     importWarnings, importPastedSource,
//                                     presentRecipeFilePanel, previewWebpage,
//                                     applyWebpageImport, apply
//   navigation()     ShellNavigation  selection, recipeSection,
//                                     settingsSection, the new-recipe and
//                                     import sheets, selectedFilmingShotID,
//                                     shouldOpenRecordWorkspace
//   recipeActions()  RecipeActions    readiness and the Ready-to-Film
//                                     approval, versions, test sessions,
//                                     edits of the recipe's fields,
//                                     ingredients and method, the
//                                     finished-dish and step photos
//   support()        SupportActions   createSupportBundle,
//                                     revealCrashReports,
//                                     diagnosticReportsURL, supportAppVersion,
//                                     supportAppBuild, recentCrashReports
//   filming()        FilmingActions   the filming plan, each shot's setup,
//                                     camera and framing, take file names, registering,
//                                     importing and recovering takes,
//                                     recording failures; the capture
//                                     controller, the shot selection's moves,
//                                     recordTake and stopTake, the shot's
//                                     camera (activateCamera,
//                                     restorePreferredCamera), the
//                                     finished-dish photo, the device test
//   timeline()       TimelineActions  timeline slots, clip trims, cuts,
//                                     reframes and motion, take choice,
//                                     transitions
//   soundtrack()     SoundtrackActions  voice-over and music tracks: the
//                                     audio import panel, importAudio,
//                                     importTakeAudio, removal, audioURL,
//                                     start, volume, mute, loop, cuts, trims,
//                                     fades
//   musicRights()    MusicRightsActions each track's rights record and the
//                                     licence receipts kept in the package
//   slides()         SlideDesignActions the intro and outro slides: include,
//                                     texts, time, designs, artwork and
//                                     fonts (their rules: SlideRules.h)
//   exportCheck()    ExportReadinessCheck selectedPreset, exportReadiness,
//                                     the pack folder's readiness
//   exporting()      ExportActions    presentExportPanel,
//                                     cancelExport, setExportAspect,
//                                     exportProgress, isExporting,
//                                     lastExportURL
//   media()          MediaTaskService thumbnails, stills, waveforms, card
//                                     pictures and previews the views ask
//                                     for: one keyed, cancellable queue on a
//                                     few threads that yields to an export,
//                                     and one bounded cache of results
//   the model itself                  statusMessage, errorMessage,
//                                     dismissError, isBusy, startJob, jobs,
//                                     settings, environment
//
// Where each kind of code lives:
//
//   Parts (the table above) own their fields, change signals and operations.
//   A part reaches the model only through its public services: the messages
//   (showStatus, fail, refuse, showError), the jobs (startJob, trackJob), the
//   media-task service, the settings and the environment; no part sees the
//   model's private members. A part builds on the session and may ask the
//   parts below it (the export asks the export check, the import the
//   library), never the other way round, through that part's public
//   interface (the session's adoptSavedProject, flushBeforeSwitch and
//   closeCurrentProjectToLibrary, the library's rememberProject). Only the
//   filming part's recovery, and the tests, set a session field directly.
//
//   Signals join the parts: the session announces what happens to the open
//   project (projectShown, projectStored, projectClosed, packageNeeded,
//   archivedProjectRefused, recoveryDue) and wireParts() in StudioModel.cpp
//   connects the reactions of the library, navigation, import, filming,
//   export and media parts. Read-only questions a part has of another (is a
//   package archived) are handed to it there as functions.
//
//   Operations are the only way the project changes. Every change goes
//   through session().mutateProject(), which notifies and schedules the
//   autosave; only parts call it. Each operation carries its part's saving
//   rule: edits made while the user types or drags wait for the autosave,
//   and what a click finishes (an approval, an added file, an applied
//   colour, Set In, the end of a drag, Done) saves at once inside the
//   operation. Views read the parts, call operations and show state; they
//   never call mutateProject or save themselves (a source test checks).
//
//   Long work runs as StudioJob jobs of the model (StudioJob.h); the media
//   views ask for goes through media() (MediaTaskService.h). Pure rules
//   (texts, enable states, time maths) are plain functions tested with
//   tables: the model's beside its parts (SlideRules.h), the views' beside
//   the views that show them.
//
// The folders around the model, and what each may include: ARCHITECTURE.md
// at the root of the repository.
//
// Fields: a part's setter stores a new value and emits the field's change
// signal only when the value differs; setters only the model uses are
// private. Everything runs on the thread that owns the model (the main
// thread).
//
// Messages: an operation that finishes writes one plain sentence to
// statusMessage; a failing step sets errorMessage to the failure's text and
// statusMessage to "Action failed." (fail()); a request refused because of the
// user's input sets only errorMessage (refuse()); a request that cannot run in
// the current state sets only statusMessage.

#include "OvenquillApp/Model/ExportActions.h"
#include "OvenquillApp/Model/ExportReadinessCheck.h"
#include "OvenquillApp/Model/FilmingActions.h"
#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillApp/Model/MusicRightsActions.h"
#include "OvenquillApp/Model/PresetCatalog.h"
#include "OvenquillApp/Model/ProjectSession.h"
#include "OvenquillApp/Model/RecipeActions.h"
#include "OvenquillApp/Model/RecipeImport.h"
#include "OvenquillApp/Model/RecipeLibrary.h"
#include "OvenquillApp/Model/ShellNavigation.h"
#include "OvenquillApp/Model/SlideDesignActions.h"
#include "OvenquillApp/Model/SoundtrackActions.h"
#include "OvenquillApp/Model/StudioJob.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Model/SupportActions.h"

// moc cannot parse the C++20 headers below; it needs none of their types.
#ifndef Q_MOC_RUN
#include "OvenquillApp/Model/StudioEnvironment.h"
#include "OvenquillApp/Model/StudioSettings.h"
#endif

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ovenquill {

// Whether a job's result still lands when the open project changed while it
// ran: application work (a webpage check, a library scan) always lands;
// open-project work lands only while the project it started for is open.
enum class JobScope { application, openProject };

class StudioModel final : public QObject {
    Q_OBJECT

public:
    // The navigation enumerations, by their short names.
    using Workspace = ShellNavigation::Workspace;
    using RecipeSection = ShellNavigation::RecipeSection;
    using SettingsSection = ShellNavigation::SettingsSection;
    // The artwork and font slots of a slide design.
    using SlideAssetRole = SlideDesignActions::SlideAssetRole;
    using SlideFontRole = SlideDesignActions::SlideFontRole;

    // User-defaults keys.
    static constexpr std::string_view recentProjectsKey = "BrasswickStudio.recentProjectPaths.v1";
    static constexpr std::string_view projectsFolderKey = "BrasswickStudio.projectsFolderPath.v1";
    static constexpr std::string_view hiddenProjectPathsKey = "BrasswickStudio.hiddenProjectPaths.v1";
    static constexpr std::string_view archivedProjectPathsKey = "BrasswickStudio.archivedProjectPaths.v1";
    static constexpr std::string_view identityMigrationKey =
        "BrasswickStudio.identityMigration.studio.brasswick.computer.v1";
    // Every migration flag starts so; the migration copies none of them.
    static constexpr const char* migrationFlagPrefix = "BrasswickStudio.identityMigration.";

    static constexpr std::string_view actionFailedStatus = "Action failed.";
    static constexpr std::string_view initialStatus = "Create a project to begin.";

    // Builds the model: initial values, the one-time migration of legacy
    // preferences, the projects folder from the user defaults, the presets and
    // the recipe library. No project is reopened. Never fails.
    explicit StudioModel(StudioEnvironment environment, QObject* parent = nullptr);
    ~StudioModel() override;

    StudioModel(const StudioModel&) = delete;
    StudioModel& operator=(const StudioModel&) = delete;

    // --- Parts (see the table above) -----------------------------------------

    ProjectSession& session() { return *session_; }
    const ProjectSession& session() const { return *session_; }
    RecipeLibrary& library() { return *library_; }
    const RecipeLibrary& library() const { return *library_; }
    PresetCatalog& presetCatalog() { return *presetCatalog_; }
    const PresetCatalog& presetCatalog() const { return *presetCatalog_; }
    RecipeImport& recipeImport() { return *recipeImport_; }
    const RecipeImport& recipeImport() const { return *recipeImport_; }
    ShellNavigation& navigation() { return *navigation_; }
    const ShellNavigation& navigation() const { return *navigation_; }
    RecipeActions& recipeActions() { return *recipeActions_; }
    const RecipeActions& recipeActions() const { return *recipeActions_; }
    SupportActions& support() { return *support_; }
    const SupportActions& support() const { return *support_; }
    FilmingActions& filming() { return *filming_; }
    const FilmingActions& filming() const { return *filming_; }
    TimelineActions& timeline() { return *timeline_; }
    const TimelineActions& timeline() const { return *timeline_; }
    SoundtrackActions& soundtrack() { return *soundtrack_; }
    const SoundtrackActions& soundtrack() const { return *soundtrack_; }
    MusicRightsActions& musicRights() { return *musicRights_; }
    const MusicRightsActions& musicRights() const { return *musicRights_; }
    SlideDesignActions& slides() { return *slides_; }
    const SlideDesignActions& slides() const { return *slides_; }
    ExportReadinessCheck& exportCheck() { return *exportCheck_; }
    const ExportReadinessCheck& exportCheck() const { return *exportCheck_; }
    ExportActions& exporting() { return *exporting_; }
    const ExportActions& exporting() const { return *exporting_; }
    MediaTaskService& media() { return *media_; }

    // --- Messages ------------------------------------------------------------

    const std::string& statusMessage() const { return statusMessage_; }
    // The text of the last failure; the main window shows it in an alert and
    // dismisses it when the alert is closed.
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void dismissError() { setErrorMessage(std::nullopt); }
    // One plain sentence as the status: the outcome of an operation of a
    // part, or of work a view ran itself (the capture smoke test).
    void showStatus(std::string message) { setStatusMessage(std::move(message)); }
    // An error text without the "Action failed." status (a problem the user
    // hears of once, a webpage that could not be read); none clears it.
    void showError(std::optional<std::string> message) { setErrorMessage(std::move(message)); }

    // An informational status is over once the cook moves on: it ends
    // statusLifetime after it was shown, or when another workspace or page
    // comes on screen, and the bar returns to its resting text. "Action
    // failed." stays until another message replaces it, and nothing ends
    // while work runs.
    static constexpr int statusLifetimeMilliseconds = 8000;
    // Whether a status ends with its lifetime or a page change: every
    // sentence but "Action failed." and the resting texts.
    static bool isTransientStatus(std::string_view status);
    // What the bar shows at rest: "Create a project to begin." while no
    // package is open, nothing while one is.
    static std::string_view restingStatus(bool packageOpen);
    // Another workspace or page came on screen. A status set during the same
    // turn of the event loop (by the operation that changed the page) stays.
    void pageChanged();
    // Ends an informational status now; its lifetime timer calls this.
    void expireStatus();

    // Shows the item selected in the desktop's file manager. When no file
    // manager answers (which may be known only a moment later), the status
    // says so and where the item is; when the item is gone, the status says
    // that instead and no file manager is asked.
    void revealInFileManager(const std::filesystem::path& item);
    static std::string notRevealedStatus(const std::filesystem::path& item);
    static std::string goneStatus(const std::filesystem::path& item);
    // Whether the status is such a message, naming a folder the cook may
    // want to copy.
    bool statusNamesFolder() const { return !notRevealed_.empty() && statusMessage_ == notRevealed_; }

    // A failing step: errorMessage becomes the failure's text, then the
    // status "Action failed.".
    void fail(const std::exception& error);
    void fail(const std::string& description);
    // A request refused because of the user's input: only errorMessage.
    void refuse(std::string message);
    // The text shown for a failure.
    static std::string describe(const std::exception& error);
    // Why a package could not be read, in plain words: too large, made by a
    // newer version or damaged; a damaged project file never shows the
    // parser's own text (that goes to the log).
    static std::string packageFailureReason(const std::exception& error, const std::filesystem::path& package);
    // "“name.ovenquill” could not be opened. " and the reason.
    static std::string describePackageFailure(const std::exception& error, const std::filesystem::path& package);

    // --- Long work -----------------------------------------------------------

    // Whether any job runs.
    bool isBusy() const { return !jobs_.empty(); }
    // The running jobs, oldest first.
    std::vector<StudioJob*> jobs() const;

    // Starts `work` on the thread pool as a job of the model and returns it.
    // `deliver` gets the result on the main thread; a failure shows through
    // fail() unless the job has a failure handler. An open-project job with
    // no project open ends as cancelled at once.
    template <class T>
    StudioJob* startJob(std::string title, JobScope scope, std::function<T(std::stop_token, const JobProgress&)> work,
                        std::function<void(T)> deliver);
    // Counts a job a part runs itself (the export) like the model's own
    // jobs, with the same open-project check. False when the job was ended
    // at once.
    bool trackJob(StudioJob* job, JobScope scope) { return adoptJob(job, scope); }

    // --- Environment ---------------------------------------------------------

    StudioSettings& settings() { return *settings_; }
    const StudioEnvironment& environment() const { return environment_; }

signals:
    void statusMessageChanged();
    void errorMessageChanged();
    void isBusyChanged();
    // A job started or ended.
    void jobsChanged();

private:
    template <class T, class U>
    void assign(T& field, U&& value, void (StudioModel::*changed)()) {
        if (field == value) return;
        field = std::forward<U>(value);
        emit(this->*changed)();
    }

    // Stores the status and starts its lifetime afresh, also when the same
    // sentence is shown again.
    void setStatusMessage(std::string value);
    void showNotRevealed(const std::filesystem::path& item);
    // Shows the resting text in place of an informational status.
    void endTransientStatus();
    void setErrorMessage(std::optional<std::string> value) {
        assign(errorMessage_, std::move(value), &StudioModel::errorMessageChanged);
    }

    // Registers a job (counted by isBusy until it ends), with the
    // open-project check for open-project work. False when the job was
    // ended at once.
    bool adoptJob(StudioJob* job, JobScope scope);
    void jobEnded(StudioJob* job);

    // Connects the reactions of the parts to what the session announces.
    void wireParts();

    // Start-up and user defaults.
    static void migrateLegacyPreferencesIfNeeded(StudioSettings& defaults, const StudioEnvironment& environment);

    StudioEnvironment environment_;
    std::unique_ptr<StudioSettings> settings_;
    std::unique_ptr<MediaTaskService> media_;

    std::string statusMessage_ = std::string(initialStatus);
    std::string notRevealed_;  // the last status that told where an item is
    std::optional<std::string> errorMessage_;
    // Ends an informational status after its lifetime.
    QTimer* statusLifetime_ = new QTimer(this);
    // True from a status change until the event loop turns.
    bool statusJustSet_ = false;
    QTimer* statusTurn_ = new QTimer(this);
    std::vector<QPointer<StudioJob>> jobs_;

    std::unique_ptr<ShellNavigation> navigation_;
    std::unique_ptr<ProjectSession> session_;
    std::unique_ptr<RecipeLibrary> library_;
    std::unique_ptr<PresetCatalog> presetCatalog_;
    std::unique_ptr<RecipeImport> recipeImport_;
    std::unique_ptr<RecipeActions> recipeActions_;
    std::unique_ptr<SupportActions> support_;
    std::unique_ptr<FilmingActions> filming_;
    std::unique_ptr<TimelineActions> timeline_;
    std::unique_ptr<SoundtrackActions> soundtrack_;
    std::unique_ptr<MusicRightsActions> musicRights_;
    std::unique_ptr<SlideDesignActions> slides_;
    std::unique_ptr<ExportReadinessCheck> exportCheck_;
    std::unique_ptr<ExportActions> exporting_;
};

template <class T>
StudioJob* StudioModel::startJob(std::string title, JobScope scope,
                                 std::function<T(std::stop_token, const JobProgress&)> work,
                                 std::function<void(T)> deliver) {
    auto* job = new StudioJob(std::move(title), this);
    if (!adoptJob(job, scope)) return job;
    job->start<T>(std::move(work), std::move(deliver),
                  [](const std::exception& error) { return StudioModel::describe(error); });
    return job;
}

}  // namespace ovenquill
