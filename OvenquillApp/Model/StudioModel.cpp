/*
 * Builds the studio's parts and joins them with signals, so that a change of the open project in
 * the session moves the navigation, library, import, filming and media parts along. It also keeps
 * what the parts share: a status text that fades, an error text and the list of running jobs. A
 * job enters through adoptJob and leaves through jobEnded; while the list holds one, the status
 * neither expires nor ends on a page change. Failures reach the user through describe or the
 * package variants, which turn exceptions into sentences. Construction has a fixed order:
 * environment, settings, parts, wiring, then migration before the first reading of the library.
 */
#include "OvenquillApp/Model/StudioModel.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Project.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/ShownName.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>

#include <QFileInfo>
#include <QStringList>

#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Fills in what the caller left empty with the application's own services.
StudioEnvironment completed(StudioEnvironment env) {
    // The standard environment is built only when a field is missing, so a caller that supplies
    // all six gets its own back unchanged. An absent applicationIdentifier is not among them and
    // stays absent.
    bool needsStandard = env.settingsFile.isEmpty() || env.legacySettingsFile.isEmpty() ||
                         env.installedPresetsFolder.empty() || env.homeFolder.empty() || !env.panels ||
                         !env.fileManager;
    if (!needsStandard) return env;
    StudioEnvironment standard = StudioEnvironment::standard();
    if (env.settingsFile.isEmpty()) env.settingsFile = standard.settingsFile;
    if (env.legacySettingsFile.isEmpty()) env.legacySettingsFile = standard.legacySettingsFile;
    // Derived from the caller's own identifier, not taken from the standard environment as the
    // other fields are.
    if (env.installedPresetsFolder.empty()) {
        env.installedPresetsFolder = StudioEnvironment::installedPresetsFolderFor(env.applicationIdentifier);
    }
    if (env.homeFolder.empty()) env.homeFolder = standard.homeFolder;
    if (!env.panels) env.panels = standard.panels;
    if (!env.fileManager) env.fileManager = standard.fileManager;
    return env;
}

}  // namespace

// Members are initialised in the order the header declares them: environment_ is complete before
// settings_ reads its file, and both timers exist before the parts. A part gets *this while those
// after it are still null, so its constructor must not reach for a later one.
StudioModel::StudioModel(StudioEnvironment environment, QObject* parent)
    : QObject(parent),
      environment_(completed(std::move(environment))),
      settings_(std::make_unique<StudioSettings>(environment_.settingsFile)),
      media_(std::make_unique<MediaTaskService>()),
      navigation_(std::make_unique<ShellNavigation>(*this)),
      session_(std::make_unique<ProjectSession>(*this)),
      library_(std::make_unique<RecipeLibrary>(*this)),
      presetCatalog_(std::make_unique<PresetCatalog>(*this)),
      recipeImport_(std::make_unique<RecipeImport>(*this)),
      recipeActions_(std::make_unique<RecipeActions>(*this)),
      support_(std::make_unique<SupportActions>(*this)),
      filming_(std::make_unique<FilmingActions>(*this)),
      timeline_(std::make_unique<TimelineActions>(*this)),
      soundtrack_(std::make_unique<SoundtrackActions>(*this)),
      musicRights_(std::make_unique<MusicRightsActions>(*this)),
      slides_(std::make_unique<SlideDesignActions>(*this)),
      exportCheck_(std::make_unique<ExportReadinessCheck>(*this)),
      exporting_(std::make_unique<ExportActions>(*this)) {
    // Wiring comes first so that signals sent by the steps below find their reactions. The
    // migration must precede restoreProjectsFolder, or a projects folder known only from the
    // legacy file would be missed at this start.
    wireParts();
    migrateLegacyPreferencesIfNeeded(*settings_, environment_);
    library_->restoreProjectsFolder();
    presetCatalog_->reloadPresets();
    library_->refreshLibrary();
    exporting_->removeInterruptedExports();
}

// The session announces what happened to the open project; the library,
// the navigation, the import and the filming part react here.
void StudioModel::wireParts() {
    statusLifetime_->setObjectName("status.lifetime");
    statusLifetime_->setSingleShot(true);
    statusLifetime_->setInterval(statusLifetimeMilliseconds);
    connect(statusLifetime_, &QTimer::timeout, this, &StudioModel::expireStatus);
    // A single shot of zero milliseconds fires when control is back in the event loop, which is
    // how statusJustSet_ lasts for just the current turn.
    statusTurn_->setSingleShot(true);
    statusTurn_->setInterval(0);
    connect(statusTurn_, &QTimer::timeout, this, [this] { statusJustSet_ = false; });
    // Moving to another workspace or page ends an informational status.
    connect(navigation_.get(), &ShellNavigation::selectionChanged, this, &StudioModel::pageChanged);
    connect(navigation_.get(), &ShellNavigation::recipeSectionChanged, this, &StudioModel::pageChanged);
    connect(navigation_.get(), &ShellNavigation::settingsSectionChanged, this, &StudioModel::pageChanged);

    // Handed over as functions because the session needs an answer back, which a signal does not
    // give. They look up library_ when called, so it need not exist when the session is
    // constructed.
    session_->setLibraryQueries({
        [this](const fs::path& url) { return library_->isArchived(url); },
        [this] { return library_->projectsFolderURL(); },
    });
    connect(session_.get(), &ProjectSession::projectShown, this, [this](const std::optional<Uuid>& firstShotID) {
        navigation_->setSelectedFilmingShotID(firstShotID);
        navigation_->showRecipes(ShellNavigation::RecipeSection::editor);
        recipeImport_->clearImportWarnings();
    });
    connect(session_.get(), &ProjectSession::projectStored, this,
            [this](const fs::path& packageURL) { library_->rememberProject(packageURL, session_->project()); });
    connect(session_.get(), &ProjectSession::projectClosed, this, [this] {
        navigation_->setSelectedFilmingShotID(std::nullopt);
        navigation_->setShouldOpenRecordWorkspace(false);
        recipeImport_->clearImportWarnings();
        navigation_->showRecipes(ShellNavigation::RecipeSection::library);
    });
    connect(session_.get(), &ProjectSession::packageNeeded, this,
            [this] { navigation_->setPresentingNewRecipeSetup(true); });
    connect(session_.get(), &ProjectSession::archivedProjectRefused, this,
            [this] { navigation_->showRecipes(ShellNavigation::RecipeSection::library); });
    connect(session_.get(), &ProjectSession::recoveryDue, this,
            [this](const fs::path& packageURL) { filming_->recoverInterruptedRecordings(packageURL); });

    // Media work keeps to one thread while an export runs, and drops what it
    // made for a project that is no longer open.
    connect(exporting_.get(), &ExportActions::isExportingChanged, media_.get(),
            [this] { media_->setExportRunning(exporting_->isExporting()); });
    // With media_ as the context object, the connection ends when the media service is destroyed.
    connect(session_.get(), &ProjectSession::projectURLChanged, media_.get(), [this] { media_->openProjectChanged(); });
}

StudioModel::~StudioModel() {
    // Running work stops; its results are dropped with the jobs.
    std::vector<QPointer<StudioJob>> jobs = std::move(jobs_);
    // Jobs are deleted here, while the parts still exist, because their handlers and acceptance
    // checks use the model and its session; left to QObject's child clean-up, they would outlive
    // both. The list was emptied first, so a late jobEnded finds no entry and returns. A job
    // already gone is a null QPointer, and deleting null does nothing.
    for (const QPointer<StudioJob>& job : jobs) delete job.data();
}

// --- Messages ----------------------------------------------------------------

std::string StudioModel::describe(const std::exception& error) {
    // For example, a permission error on /films/soup.txt reads: The operation on “soup.txt” could
    // not be completed. Permission denied.
    if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        std::string reason = fsError->code().message();
        // front() needs a non-empty string, and toupper needs a value in the unsigned char range,
        // which a plain char of a non-ASCII message may not have.
        if (!reason.empty())
            reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
        std::string name = fsError->path1().filename().string();
        // A path that ends in a slash has an empty filename, so the whole path is named instead.
        // An error thrown without a path leaves both empty and gets the sentence without a name.
        if (name.empty()) name = fsError->path1().string();
        if (name.empty()) return "The operation could not be completed. " + reason + ".";
        return "The operation on “" + shownName(name) + "” could not be completed. " + reason + ".";
    }
    return error.what();
}

std::string StudioModel::packageFailureReason(const std::exception& error, const fs::path& package) {
    static constexpr std::string_view tooLarge = "Its project file is too large to open.";
    static constexpr std::string_view newer = "It was made by a newer version of Brasswick Studio.";
    // The exception's dynamic type picks the sentence, and the first match wins. An error of none
    // of these types falls through to its own what() text at the end.
    if (const auto* document = dynamic_cast<const ProjectDocumentError*>(&error)) {
        qWarning("The project file of %s could not be read: %s", package.c_str(), error.what());
        switch (document->problem()) {
            case ProjectDocumentProblem::tooLarge:
                return std::string(tooLarge);
            case ProjectDocumentProblem::newerVersion:
                // With version 9 the text is: Project schema version 9 is not supported by this
                // app, followed by the sentence about the newer version. Without a known version
                // only that last sentence remains.
                if (document->schemaVersion().empty()) return std::string(newer);
                return "Project schema version " + document->schemaVersion() + " is not supported by this app. " +
                       std::string(newer);
            case ProjectDocumentProblem::damaged:
                break;
        }
        return "Its project file is damaged.";
    }
    if (const auto* packageError = dynamic_cast<const ProjectPackageError*>(&error)) {
        // The name is said already.
        if (packageError->kind() == ProjectPackageErrorKind::missingPackage) return "There is no such project package.";
        // The hint about a newer version is added only when the package's schema number is above
        // the current one; an unsupported older number must not be blamed on a newer program.
        if (packageError->kind() == ProjectPackageErrorKind::unsupportedSchemaVersion &&
            packageError->schemaVersion() > ProductionProject::currentSchemaVersion) {
            return std::string(error.what()) + " " + std::string(newer);
        }
    }
    if (dynamic_cast<const nlohmann::json::exception*>(&error) || dynamic_cast<const json::DecodingError*>(&error)) {
        qWarning("The project file of %s could not be read: %s", package.c_str(), error.what());
        return "Its project file is damaged.";
    }
    if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        if (isFileTooLarge(*fsError)) return std::string(tooLarge);
        std::string reason = fsError->code().message();
        if (!reason.empty())
            reason.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(reason.front())));
        return "Its project file could not be read. " + reason + ".";
    }
    return error.what();
}

std::string StudioModel::describePackageFailure(const std::exception& error, const fs::path& package) {
    std::string name = ProjectPackageStore::standardized(package).filename().string();
    return "“" + name + "” could not be opened. " + packageFailureReason(error, package);
}

// Both results of restingStatus count as not transient here, so once the bar is at rest, a further
// endTransientStatus changes nothing.
bool StudioModel::isTransientStatus(std::string_view status) {
    return status != actionFailedStatus && status != initialStatus && !status.empty();
}

std::string_view StudioModel::restingStatus(bool packageOpen) {
    return packageOpen ? std::string_view() : initialStatus;
}

void StudioModel::setStatusMessage(std::string value) {
    assign(statusMessage_, std::move(value), &StudioModel::statusMessageChanged);
    // Set even when the text is unchanged. An operation that shows a message and then switches the
    // page in the same turn would otherwise lose it at once, since pageChanged ends transient
    // texts.
    statusJustSet_ = true;
    statusTurn_->start();
    if (isTransientStatus(statusMessage_)) {
        statusLifetime_->start();
    } else {
        statusLifetime_->stop();
    }
}

void StudioModel::endTransientStatus() {
    if (!isTransientStatus(statusMessage_)) return;
    statusLifetime_->stop();
    // Assigned directly, not through setStatusMessage, so the resting text neither sets
    // statusJustSet_ nor touches the timers again.
    assign(statusMessage_, std::string(restingStatus(session_->projectURL().has_value())),
           &StudioModel::statusMessageChanged);
}

// Example: a message shown at 0 s while a job runs until 20 s. The timer fires at 8 s and is
// ignored; jobEnded restarts it at 20 s, and the message goes at 28 s.
void StudioModel::expireStatus() {
    // Work still running keeps its message; the lifetime starts again when
    // it ends.
    if (isBusy()) return;
    endTransientStatus();
}

void StudioModel::pageChanged() {
    if (statusJustSet_ || isBusy()) return;
    endTransientStatus();
}

void StudioModel::fail(const std::exception& error) { fail(describe(error)); }

void StudioModel::fail(const std::string& description) {
    // Stored before the status, so a slot that reacts to the failed status already finds the new
    // error text.
    setErrorMessage(description);
    setStatusMessage(std::string(actionFailedStatus));
}

void StudioModel::refuse(std::string message) { setErrorMessage(std::move(message)); }

std::string StudioModel::notRevealedStatus(const std::filesystem::path& item) {
    return "No file manager could show \u201C" + shownName(item.filename().string()) + "\u201D. It is in " +
           item.parent_path().string() + ".";
}

std::string StudioModel::goneStatus(const std::filesystem::path& item) {
    return "\u201C" + shownName(item.filename().string()) + "\u201D is no longer in " + item.parent_path().string() +
           ".";
}

void StudioModel::revealInFileManager(const std::filesystem::path& item) {
    // Nothing to show: a file manager would open the folder, or nothing at
    // all, without a word about it. An item that cannot be looked at (a
    // folder without access) is left to the file manager.
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present. With the error code passed in, a failed look does not throw; only a path that does
    // not exist gives not_found.
    if (std::filesystem::symlink_status(item, ec).type() == std::filesystem::file_type::not_found) {
        setStatusMessage(goneStatus(item));
        return;
    }
    const std::shared_ptr<FileManagerService>& fileManager = environment_.fileManager;
    if (!fileManager) {
        showNotRevealed(item);
        return;
    }
    // The answer comes once the file manager (or the folder opener) has
    // replied, possibly after this model is gone.
    fileManager->reveal(item, [model = QPointer<StudioModel>(this), item](bool shown) {
        // The callback holds its own copy of the path, since the caller's reference may be gone by
        // then, and the QPointer turns null when the model is destroyed.
        if (model && !shown) model->showNotRevealed(item);
    });
}

void StudioModel::showNotRevealed(const std::filesystem::path& item) {
    // Must be set before the status: a slot on statusMessageChanged may ask statusNamesFolder(),
    // which compares the two texts.
    notRevealed_ = notRevealedStatus(item);
    setStatusMessage(notRevealed_);
}

// --- Jobs --------------------------------------------------------------------

std::vector<StudioJob*> StudioModel::jobs() const {
    std::vector<StudioJob*> running;
    for (const QPointer<StudioJob>& job : jobs_) {
        // A job that has stopped running but has not yet sent ended is left out here, though
        // isBusy() still counts it.
        if (job && job->isRunning()) running.push_back(job.data());
    }
    return running;
}

bool StudioModel::adoptJob(StudioJob* job, JobScope scope) {
    // Taken before the job is added, so isBusyChanged is sent only when the first job arrives.
    // With jobs A and B overlapping, A's start and the last one's end send it, nothing in between.
    bool wasBusy = isBusy();
    jobs_.push_back(job);
    // A default only: the handler is set before the starter gets the job back, so the starter can
    // put its own in its place.
    job->setFailureHandler([this](const std::string& message) { fail(message); });
    connect(job, &StudioJob::ended, this, [this, job] { jobEnded(job); });
    emit jobsChanged();
    if (!wasBusy) emit isBusyChanged();
    if (scope == JobScope::openProject) {
        std::optional<OpenProjectToken> token = session_->openProjectToken();
        if (!token) {
            // Nothing to work for: the job ends as cancelled once its
            // starter has connected to it.
            QTimer::singleShot(0, job, [job] { job->cancel(); });
            // Tells startJob not to start the work; the job it returns is only waiting for its
            // cancellation.
            return false;
        }
        // The token is copied into the check and names the project open at the start, so a result
        // is refused if that project is no longer the open one at the end.
        job->setAcceptanceCheck([this, token] { return session_->isStillOpen(*token); });
    }
    return true;
}

void StudioModel::jobEnded(StudioJob* job) {
    auto found = std::find(jobs_.begin(), jobs_.end(), job);
    if (found == jobs_.end()) return;
    jobs_.erase(found);
    emit jobsChanged();
    // Asked again after jobsChanged, because a slot there may have started another job; the model
    // then stays busy and the status lifetime is not restarted.
    if (isBusy()) return;
    emit isBusyChanged();
    // The message of the work that ended lives its full time from now.
    if (isTransientStatus(statusMessage_)) statusLifetime_->start();
}

// --- Start-up ----------------------------------------------------------------

void StudioModel::migrateLegacyPreferencesIfNeeded(StudioSettings& defaults, const StudioEnvironment& environment) {
    // Any other identifier, or none, leaves the settings untouched and the migration flag unset.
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
            // Earlier migrations' flags belong to the file they were made for.
            if (key.startsWith(QLatin1String(migrationFlagPrefix))) continue;
            // A valid value in the current settings wins. A key held by both files keeps its
            // current value; a key found only in the legacy file is copied.
            if (current.contains(key) && current.value(key).isValid()) continue;
            current.setValue(key, legacy.value(key));
        }
    }
    // Set after the copying, so a run broken off earlier is repeated, which is harmless as keys
    // already copied are kept. It is also set when there was no legacy file, so one that appears
    // later is not read.
    defaults.setBool(identityMigrationKey, true);
    defaults.sync();
}

}  // namespace ovenquill
